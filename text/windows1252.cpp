/* windows1252.cpp: Windows-1252 to and from UTF-8. Bytes below 0x80 are ASCII and 0xA0 to
   0xFF are U+00A0 to U+00FF; only 0x80 to 0x9F need the table. */
#include "text/windows1252.h"

#include <stdint.h>

// The characters of 0x80 to 0x9F; 0 where Windows-1252 defines none.
static const uint16_t highTable[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

int Windows1252Byte(unsigned long code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return (int)code;
    // Codes 0x80 to 0x9F were kept out of the range above, so they are looked up here too and,
    // matching no entry, end in -1. U+20AC matches entry 0 and gives 0x80.
    for (int i = 0; i < 32; ++i)
        if (highTable[i] != 0 && highTable[i] == code)
            return 0x80 + i;
    return -1;
}

long DecodeUtf8(const unsigned char **p)
{
    const unsigned char *s = *p;
    uint32_t code;
    int extra;
    // The first byte tells how many more follow. 0xC0 and 0xC1 are left out because they could
    // only start overlong forms of ASCII.
    if (s[0] < 0x80) {
        code = s[0];
        extra = 0;
    } else if (s[0] >= 0xC2 && s[0] <= 0xDF) {
        code = s[0] & 0x1F;
        extra = 1;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
        code = s[0] & 0x0F;
        extra = 2;
    } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
        code = s[0] & 0x07;
        extra = 3;
    } else {
        return -1;
    }
    // Bytes are checked in order and the loop stops at the first that does not continue the
    // character, so nothing after a terminating NUL is read.
    for (int i = 1; i <= extra; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return -1;  // a NUL here ends the check too: it is no continuation byte
        code = code << 6 | (s[i] & 0x3F);
    }
    // Indexed by `extra`: the least code that needs that many further bytes. E0 82 A9 decodes to
    // 0xA9, below 0x800, and is refused as overlong.
    static const uint32_t smallest[4] = { 0, 0x80, 0x800, 0x10000 };
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    *p = s + extra + 1;
    return (long)code;
}

// outSize must be at least 1: out[0] is written on failure and for empty text without a size
// check.
int Utf8ToWindows1252(const char *utf8, char *out, int outSize)
{
    const unsigned char *p = (const unsigned char *)utf8;
    int length = 0;
    while (*p) {
        long code = DecodeUtf8(&p);
        int byte = code < 0 ? -1 : Windows1252Byte((unsigned long)code);
        if (byte < 0) {
            out[0] = '\0';
            return -2;
        }
        // Tested after the character itself, so one with no byte gives -2 even when the buffer is
        // already full.
        if (length + 1 >= outSize) {
            out[0] = '\0';
            return -1;
        }
        out[length++] = (char)byte;
    }
    out[length] = '\0';
    return 0;
}

int Windows1252ToUtf8(const char *text, char *out, int outSize)
{
    int length = 0;
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
        uint32_t code = *p >= 0x80 && *p < 0xA0 ? highTable[*p - 0x80] : *p;
        // The loop ends at a NUL, so 0 can only come from the table's undefined entries.
        if (code == 0) {
            out[0] = '\0';
            return -2;
        }
        unsigned char bytes[3];
        int count;
        if (code < 0x80) {
            bytes[0] = (unsigned char)code;
            count = 1;
        } else if (code < 0x800) {
            bytes[0] = (unsigned char)(0xC0 | code >> 6);
            bytes[1] = (unsigned char)(0x80 | (code & 0x3F));
            count = 2;
        } else {
            // U+20AC becomes E2 82 AC: its top 4 bits, then 6 and 6.
            bytes[0] = (unsigned char)(0xE0 | code >> 12);
            bytes[1] = (unsigned char)(0x80 | (code >> 6 & 0x3F));
            bytes[2] = (unsigned char)(0x80 | (code & 0x3F));
            count = 3;
        }
        // Checked for the whole character before any of its bytes is stored, with one byte kept
        // for the NUL.
        if (length + count >= outSize) {
            out[0] = '\0';
            return -1;
        }
        for (int i = 0; i < count; ++i)
            out[length++] = (char)bytes[i];
    }
    out[length] = '\0';
    return 0;
}
