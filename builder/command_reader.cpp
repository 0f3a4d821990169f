/* command_reader.cpp: the lines of a command file, as Windows-1252 text and as spelt. Reads
   through stdio, one byte of look-ahead at a time: the line feed after a carriage return,
   the byte after a UTF-8 character's last one. */
#include "builder/command_reader.h"

#include <string.h>

#include "text/windows1252.h"

enum { CTRL_Z = 26, BYTE_ORDER_MARK = 0xFEFF, UTF8_LONGEST = 4 };

// One byte as a text-mode read gives it on Windows, on every platform alike: a carriage
// return before a line feed is dropped, and Ctrl-Z ends the file for good.
static int ReadTextByte(FILE *file)
{
    int c = getc(file);
    if (c == CTRL_Z) {
        ungetc(c, file);  // stays in front, so every later read ends here too
        return EOF;
    }
    if (c == '\r') {
        int next = getc(file);
        if (next == '\n')
            return '\n';
        if (next != EOF)
            ungetc(next, file);
    }
    return c;
}

// How many bytes a UTF-8 character that starts with `lead` (above 127) takes at most: as many
// as a lead byte says, so that a stray continuation byte after a whole character (after the
// byte-order mark, say) is a character of its own; a byte that leads none takes the
// continuation bytes after it with it.
static int LongestCharacter(int lead)
{
    return lead < 0xC0 ? UTF8_LONGEST : 2 + (lead >= 0xE0) + (lead >= 0xF0);
}

// Reads one character into bytes (UTF8_LONGEST + 1), NUL-terminated: one byte, or in a UTF-8
// file a byte above 127 with the continuation bytes after it (three at most). The count of
// bytes, or 0 at the end. *code is the character, or -1 for bytes that are no UTF-8 character.
static int ReadCharacter(FILE *file, int utf8, unsigned char *bytes, long *code)
{
    int c = ReadTextByte(file);
    if (c == EOF)
        return 0;
    int count = 0;
    bytes[count++] = (unsigned char)c;
    *code = c;
    if (utf8 && c >= 0x80) {
        for (int longest = LongestCharacter(c); count < longest; bytes[count++] = (unsigned char)c) {
            // A byte that continues nothing, ASCII or not, is the next character's.
            if (((c = getc(file)) & 0xC0) != 0x80) {
                if (c != EOF)
                    ungetc(c, file);
                break;
            }
        }
        bytes[count] = 0;  // no continuation byte: a cut character is seen as such
        const unsigned char *p = bytes;
        *code = DecodeUtf8(&p);
        if (p != bytes + count)
            *code = -1;
    }
    return count;
}

// Reads the file through and goes back to its start. 1 when it starts with the byte-order
// mark, or holds a byte above 127 and is well-formed UTF-8 up to its end or a Ctrl-Z; 0 when
// not; -1 when it cannot be read from its start again.
static int IsUtf8File(FILE *file)
{
    unsigned char bytes[UTF8_LONGEST + 1];
    long code = 0;
    int count = ReadCharacter(file, 1, bytes, &code);
    int utf8 = code == BYTE_ORDER_MARK;
    int high = 0, wellFormed = 1;
    for (; count > 0; count = ReadCharacter(file, 1, bytes, &code)) {
        high |= bytes[0] >= 0x80;
        wellFormed &= code >= 0;
    }
    if (fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return utf8 || (high && wellFormed);
}

// `file` when it can go back to its start; otherwise (a pipe) a temporary file that holds
// its bytes, since the file is read twice. Null when the copy cannot be made.
static FILE *ReadableTwice(FILE *file)
{
    if (fseek(file, 0, SEEK_SET) == 0)
        return file;
    FILE *copy = tmpfile();
    int c;
    while (copy && (c = getc(file)) != EOF)
        putc(c, copy);
    int unread = ferror(file);
    fclose(file);
    if (copy && (unread || ferror(copy) || fseek(copy, 0, SEEK_SET) != 0)) {
        fclose(copy);
        copy = NULL;
    }
    return copy;
}

int OpenCommandReader(const char *path, CommandReader *reader)
{
    // Read as bytes; ReadTextByte applies the text-mode rules itself.
    FILE *file = fopen(path, "rb");
    if (!file)
        return -1;
    return OpenCommandStream(file, reader);
}

int OpenCommandStream(FILE *file, CommandReader *reader)
{
    memset(reader, 0, sizeof *reader);
    reader->file = ReadableTwice(file);
    if (!reader->file)
        return -1;
    reader->utf8 = IsUtf8File(reader->file);
    if (reader->utf8 < 0) {
        CloseCommandReader(reader);
        return -1;
    }
    return 0;
}

int ReadCommandText(CommandReader *reader)
{
    int length = 0;
    int sourceLength = 0;
    unsigned char bytes[UTF8_LONGEST + 1];
    long code;
    int count;
    reader->firstReplaced = COMMAND_LINE_SIZE;
    while (length < COMMAND_LINE_SIZE - 1 &&
           (count = ReadCharacter(reader->file, reader->utf8, bytes, &code)) > 0) {
        if (code == BYTE_ORDER_MARK)
            continue;
        memcpy(reader->source + sourceLength, bytes, (size_t)count);
        sourceLength += count;
        int byte = !reader->utf8 ? bytes[0] : code < 0 ? -1 : Windows1252Byte((unsigned long)code);
        if (byte < 0) {
            if (reader->firstReplaced > length)
                reader->firstReplaced = length;
            byte = '?';
        }
        reader->line[length++] = (char)byte;
        if (byte == '\n')
            break;
    }
    reader->line[length] = '\0';
    reader->source[sourceLength] = '\0';
    return length > 0 ? 0 : -1;
}

void CloseCommandReader(CommandReader *reader)
{
    fclose(reader->file);
    reader->file = NULL;
}
