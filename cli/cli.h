/* cli.h: the native packwright tool's commands and the output helpers they share. Each
   command parses its arguments, calls the portable core (payload/, builder/, installer/
   install_file) and prints; none of them reads or writes records itself. */
#ifndef PACKWRIGHT_CLI_H
#define PACKWRIGHT_CLI_H

#include <stdio.h>

#include "payload/palm_database.h"
#include "payload/scan.h"

// Exit codes: the job was done; it was not (the output says why); the command line was wrong.
enum { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// Each command gets the arguments after its own name and returns an exit code.
int RunNew(int argc, char **argv);
int RunCompile(int argc, char **argv);
int RunList(int argc, char **argv);
int RunVerify(int argc, char **argv);
int RunExtract(int argc, char **argv);

// Prints "packwright: " and the message to standard error, with a line feed.
void PrintError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Prints the usage line of `command` and the hint to --help on standard error; EXIT_USAGE.
int UsageError(const char *command);

// Room for a stored name or a Palm database name spelt in UTF-8 (three bytes a character).
enum { SHOWN_NAME_SIZE = 3 * 256 + 1 };

// The stored (Windows-1252) `name` in UTF-8 for a person to read: control characters and
// the bytes Windows-1252 leaves undefined become '?'.
void ShowStoredName(const char *name, char *shown);

// Writes `text` (Windows-1252) as a JSON string, quotes included: UTF-8, with control
// characters escaped and undefined bytes as U+FFFD.
void WriteJsonString(FILE *out, const char *text);

// An open setup with its walk's facts, for the reading commands.
struct OpenedSetup {
    SetupPayload payload;
    long long fileLength;
    int isProgram;      // 1 when it starts with a PE image at least STUB_LENGTH bytes long
    int isSigned;
};

// Opens `path` for reading. 0, or -1 when it cannot be read (nothing printed).
int OpenSetup(const char *path, OpenedSetup *setup);
void CloseSetup(OpenedSetup *setup);

// The Palm database check of a file record's data, as far as it lies before the payload's end.
int CheckFileRecord(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                    PalmDatabaseInfo *info);

// The words for a record type ("licence", "file"; "type N" for others) in a 16-byte buffer.
void DescribeRecordType(int type, char *words);

// One sentence (no line feed) on how a walk ended, for WalkEnd `end` after `records` records.
void DescribeWalkEnd(const OpenedSetup *setup, int end, long long walkEnd, int records,
                     char *sentence, int sentenceSize);

#endif
