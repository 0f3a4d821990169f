#include <gtest/gtest.h>

#include <string>

#include "text/windows1252.h"

// The characters of 0x80 to 0x9F as UTF-8, written out from the code page's published
// table; "" for the five bytes it leaves undefined.
static const char *const highCharacters[32] = {
    "\xe2\x82\xac", "", "\xe2\x80\x9a", "\xc6\x92", "\xe2\x80\x9e", "\xe2\x80\xa6", "\xe2\x80\xa0", "\xe2\x80\xa1",
    "\xcb\x86", "\xe2\x80\xb0", "\xc5\xa0", "\xe2\x80\xb9", "\xc5\x92", "", "\xc5\xbd", "",
    "", "\xe2\x80\x98", "\xe2\x80\x99", "\xe2\x80\x9c", "\xe2\x80\x9d", "\xe2\x80\xa2", "\xe2\x80\x93", "\xe2\x80\x94",
    "\xcb\x9c", "\xe2\x84\xa2", "\xc5\xa1", "\xe2\x80\xba", "\xc5\x93", "", "\xc5\xbe", "\xc5\xb8",
};

// The UTF-8 of every byte 1 to 255, built from first principles: ASCII, the table, and
// Latin-1 for 0xA0 to 0xFF.
static std::string ExpectedUtf8(int byte)
{
    if (byte < 0x80)
        return std::string(1, (char)byte);
    if (byte < 0xA0)
        return highCharacters[byte - 0x80];
    return std::string(1, (char)(0xC0 | byte >> 6)) + (char)(0x80 | (byte & 0x3F));
}

TEST(Windows1252, EveryDefinedByteRoundTripsAndTheFiveUndefinedOnesAreRefused)
{
    for (int byte = 1; byte < 256; ++byte) {
        char text[2] = { (char)byte, '\0' };
        char utf8[8];
        std::string expected = ExpectedUtf8(byte);
        if (expected.empty()) {
            EXPECT_EQ(-2, Windows1252ToUtf8(text, utf8, sizeof utf8)) << byte;
            continue;
        }
        ASSERT_EQ(0, Windows1252ToUtf8(text, utf8, sizeof utf8)) << byte;
        EXPECT_EQ(expected, utf8) << byte;
        char back[4];
        ASSERT_EQ(0, Utf8ToWindows1252(utf8, back, sizeof back)) << byte;
        EXPECT_EQ(std::string(text), back) << byte;
    }
}

TEST(Windows1252, RefusesUtf8ThatIsMalformedOrHasNoByte)
{
    const char *const refused[] = {
        "\xe6\x97\xa5",        // a character outside the code page
        "\xc2\x81", "\xc2\x80", // C1 control characters, defined in Unicode but no byte here
        "\xc3",                 // cut short
        "\xa9",                 // a lone continuation byte
        "\xc0\xa9", "\xe0\x82\xa9",  // overlong forms of U+00A9 and U+00A9
        "\xed\xa0\x80",         // a surrogate
        "\xf4\x90\x80\x80",     // past U+10FFFF
        "ok\xff",               // Latin-1, not UTF-8
    };
    for (const char *text : refused) {
        char out[16] = "unchanged";
        EXPECT_EQ(-2, Utf8ToWindows1252(text, out, sizeof out)) << text;
        EXPECT_STREQ("", out);
    }
}

TEST(Windows1252, TellsATooSmallBufferFromAMissingSpelling)
{
    char out[5];
    EXPECT_EQ(0, Utf8ToWindows1252("\xc3\xa9" "abc", out, 5));  // 4 bytes and the NUL
    EXPECT_STREQ("\xe9" "abc", out);
    EXPECT_EQ(-1, Utf8ToWindows1252("\xc3\xa9" "abcd", out, 5));
    char utf8[5];
    EXPECT_EQ(0, Windows1252ToUtf8("\xe9\xe9", utf8, 5));
    EXPECT_EQ(-1, Windows1252ToUtf8("\x80\x80", utf8, 5));  // six bytes do not fit
}
