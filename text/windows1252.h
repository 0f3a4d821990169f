/* windows1252.h: record names are bytes in the Windows ANSI code page, Windows-1252 here;
   a POSIX file system spells names in UTF-8. These turn one spelling into the other, whole
   or not at all, for the native host and the native tool. */
#ifndef PACKWRIGHT_WINDOWS1252_H
#define PACKWRIGHT_WINDOWS1252_H

// Writes the Windows-1252 spelling of the UTF-8 text `utf8` into out (outSize bytes, NUL
// included). 0; -1 when it does not fit; -2 when `utf8` is not well-formed UTF-8 or holds a
// character Windows-1252 has no byte for (C1 control characters included).
int Utf8ToWindows1252(const char *utf8, char *out, int outSize);

// Writes the UTF-8 spelling of the Windows-1252 text `text` into out (outSize bytes, NUL
// included; three bytes per character at most). 0; -1 when it does not fit; -2 when `text`
// holds one of the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
int Windows1252ToUtf8(const char *text, char *out, int outSize);

// Decodes the UTF-8 character at *p and moves *p past it. The character; or -1, leaving *p
// where it was, when the bytes there are no well-formed UTF-8 (overlong forms, surrogates
// and values past U+10FFFF too). The bytes must end with one that is no continuation byte
// (a NUL is none), so that a character cut off at the end is seen as such.
long DecodeUtf8(const unsigned char **p);

// The Windows-1252 byte of the character `code`, or -1 when Windows-1252 has none: no best
// fit (U+0151 is not 'o'), and none for the C1 control characters, whose bytes are left
// undefined or hold other characters.
int Windows1252Byte(unsigned long code);

#endif
