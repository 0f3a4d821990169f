/* cli.h: the native packwright tool's commands and the output helpers they share. main
   prepares a command's arguments as its row says; each command calls the portable core
   (payload/, builder/, installer/install_file) and prints; none of them reads or writes
   records itself. */
#ifndef PACKWRIGHT_CLI_H
#define PACKWRIGHT_CLI_H

#include <stdio.h>

#include "payload/palm_database.h"
#include "payload/scan.h"

// Exit codes: the job was done; it was not (the output says why); the command line was wrong.
enum { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// An open setup with its walk's facts, for the reading commands.
struct OpenedSetup {
    SetupPayload payload;
    long long fileLength;
    int isProgram;      // 1 when it starts with a PE image whose sections end within STUB_LENGTH
    int isSigned;
};

// The options a command may take; --help is every command's.
enum { OPTION_FORCE = 1, OPTION_JSON = 2, OPTION_HELP = 4, OPTION_BANNER = 8, OPTION_STRICT = 16 };

// What main does with a command's first operand before the command runs: nothing; opens it
// as OpenReadableSetup does (the command judges what it holds); or opens it as
// OpenWholeProgram does.
enum SetupUse { SETUP_NOT_OPENED, SETUP_READABLE, SETUP_WHOLE };

// A command's arguments once main has taken its options out, counted its operands and
// opened its setup; main closes the setup after the command.
struct Arguments {
    const char *command;  // its name as given ("compile" or "-c")
    int options;          // the OPTION_* given
    const char *banner;   // --banner's FILE, when given
    int count;            // the operands, in order
    char **operands;
    OpenedSetup setup;    // operands[0], for a command whose row opens it
};

// Each command runs with its arguments as its row in main.cpp prepares them and returns an
// exit code.
int RunBuild(const Arguments *arguments);
int RunNew(const Arguments *arguments);
int RunCompile(const Arguments *arguments);
int RunCheck(const Arguments *arguments);
int RunList(const Arguments *arguments);
int RunVerify(const Arguments *arguments);
int RunExtract(const Arguments *arguments);
int RunShow(const Arguments *arguments);

// Opens the command file for a compile, check or build, whichever it is (a pipe too), and
// says on standard error, as "warning: " lines, what in it would disappoint
// (LogCommandWarnings) of the records it would append to `setupPath` (null: to the bare
// program), setting *warnings to their number. The file at its start, for
// CompileCommandStream; null after saying why it cannot be opened or read.
FILE *OpenWarnedCommandFile(const char *commandPath, const char *setupPath, int *warnings);

// 1, after saying so, when the command was given --strict and the command file (its last
// operand) had `warnings`: the command then fails, and `consequence` says what became of
// its work.
int FailsStrict(const Arguments *arguments, int warnings, const char *consequence);

// Prints "packwright: " and the message to standard error, with a line feed.
void PrintError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The system's words for HostLastError(), read at once, in a buffer of ERROR_TEXT_SIZE.
enum { ERROR_TEXT_SIZE = 160 };
void LastErrorText(char *text);

// Room for a stored name or a Palm database name spelt in UTF-8 (three bytes a character).
enum { SHOWN_NAME_SIZE = 3 * 256 + 1 };

// The stored (Windows-1252) `name` in UTF-8 for a person to read: control characters and
// the bytes Windows-1252 leaves undefined become '?'.
void ShowStoredName(const char *name, char *shown);

// A line of the compile's log, or a path a command file names, in UTF-8 for a terminal, as
// the program's report shows it: well-formed UTF-8 stays as it is, anything else is the
// Windows-1252 spelling of a Windows-1252 command file and is shown in UTF-8 (an undefined
// byte as '?'), and every control character, the C1 ones (U+0080 to U+009F) included,
// becomes one '?'. `shown` holds 3 * strlen(text) + 1 bytes.
void ShowLoggedText(const char *text, char *shown);

// Writes `text` (Windows-1252) as a JSON string, quotes included: UTF-8, with control
// characters escaped and undefined bytes as U+FFFD.
void WriteJsonString(FILE *out, const char *text);

// Writes `text`, bytes as the command line gave them (UTF-8 on this system), as a JSON
// string: well-formed UTF-8 passes as it is, control characters are escaped, and each byte
// of a malformed sequence becomes U+FFFD.
void WriteJsonUtf8String(FILE *out, const char *text);

// Opens `path` for reading. 0, or -1 when it cannot be read (nothing printed; LastErrorText
// says why).
int OpenSetup(const char *path, OpenedSetup *setup);
void CloseSetup(OpenedSetup *setup);

// Opens `path` as OpenSetup does. 0; else -1 with "cannot read <path>: <why>" on standard
// error.
int OpenReadableSetup(const char *path, OpenedSetup *setup);

// Opens `path` as OpenSetup does and makes sure it starts with the program. 0; else -1 with
// one line on standard error: why it cannot be read, or "<path>: not a setup: ...".
int OpenWholeProgram(const char *path, OpenedSetup *setup);

// When `setup` starts with no program of a setup, what it is instead, "not a setup: ...",
// in `line`, and 1; else 0.
int DescribeNotASetup(const OpenedSetup *setup, char *line, int lineSize);

// When a walk ended anywhere but at the end of the records, "damaged at offset N: " and
// DescribeWalkEnd's sentence in `line`, and 1; else 0.
int DescribeDamage(const OpenedSetup *setup, int end, long long walkEnd, int records, char *line,
                   int lineSize);

// Whether a file record's data is a well-formed Palm database (CheckPalmDatabase's verdict),
// as far as it lies before the payload's end; its CRC is CheckRecordData's.
int CheckStoredDatabase(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                        PalmDatabaseInfo *info);

// A well-formed Palm database in words: `Palm resource database "Hello, World", type appl,
// creator WRLD, 5 resources`.
void DescribePalmDatabase(const PalmDatabaseInfo *info, char *words, int wordsSize);

// The words for a record type ("licence", "file"; "type N" for others, every digit of N).
enum { TYPE_WORDS_SIZE = 24 };
void DescribeRecordType(int type, char *words);

// For the REC_BRANDING record at `offset`: its BrandingUse (payload/branding.h), the
// installer's own verdict, or -1 when it could not be judged; and when that is not
// BRANDING_USED, why the installer passes it over in `reason` (no full stop).
enum { BRANDING_REASON_SIZE = 160 };
int DescribeBrandingUse(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                        char *reason, int reasonSize);

// What the installer makes of the REC_TITLE record at `offset` (a TitleUse), with the title
// in `title` (TITLE_SIZE bytes) when used, else `reason` (BRANDING_REASON_SIZE bytes) why not.
int DescribeTitleUse(const SetupPayload *payload, long long offset, const SetupRecordHeader *header, char *title,
                     char *reason, int reasonSize);

// One sentence (no line feed) on how a walk ended, for WalkEnd `end` after `records` records.
void DescribeWalkEnd(const OpenedSetup *setup, int end, long long walkEnd, int records,
                     char *sentence, int sentenceSize);

#endif
