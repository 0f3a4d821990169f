/* command_reader.h: reads a command file one line at a time, as Windows-1252 text whatever
   the file's own encoding, and keeps each line as the file spells it too, for the paths it
   names. What the lines mean is command_file.cpp's business. */
#ifndef PACKWRIGHT_COMMAND_READER_H
#define PACKWRIGHT_COMMAND_READER_H

#include <stdio.h>

// A line of 511 characters, and the same line as spelt: four bytes a character at most.
enum { COMMAND_LINE_SIZE = 512, COMMAND_SOURCE_SIZE = 4 * COMMAND_LINE_SIZE };

// An open command file. A file is read as UTF-8 when it starts with the byte-order mark,
// whatever follows it, or when it holds a byte above 127 and all of it, up to a Ctrl-Z, is
// well-formed UTF-8; any other file is read byte for byte, as the ANSI code page spells it.
struct CommandReader {
    FILE *file;
    int utf8;                                // 1 when read as UTF-8
    int firstReplaced;                       // where in `line` the first character stored as
                                             // '?' stands; COMMAND_LINE_SIZE for none
    char line[COMMAND_LINE_SIZE];            // the last line, one Windows-1252 byte a character
    char source[COMMAND_SOURCE_SIZE];        // the same line as the file spells it
};

// Opens `path`, decides how it is spelt (reading it through once) and stands before its
// first line. 0; -1 when it cannot be opened or read from its start again.
int OpenCommandReader(const char *path, CommandReader *reader);

// As OpenCommandReader for a file already open for binary reading, at its start, which the
// reader then owns (it is closed on failure too).
int OpenCommandStream(FILE *file, CommandReader *reader);

// Reads one line into reader->line and reader->source, with the rules of a text-mode read:
// a carriage return directly before a line feed is dropped, Ctrl-Z ends the file for good,
// and at most 511 characters are taken, the line feed included, so that a longer line comes
// in pieces. A UTF-8 character is read whole and stands for one character; one that
// Windows-1252 cannot spell becomes '?' (the first one noted in `firstReplaced`), and so do
// bytes that are no UTF-8: a lead byte with fewer continuation bytes than it calls for, or
// a byte that leads no character with the continuation bytes after it. A byte-order mark is
// no character at all. A NUL is kept as read, so the content of both ends at the first one.
// 0; -1 when nothing more could be read.
int ReadCommandText(CommandReader *reader);

void CloseCommandReader(CommandReader *reader);

#endif
