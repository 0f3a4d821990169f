/* command_file.h: compiles a plain-text command file into records appended to a setup. */
#ifndef PACKWRIGHT_COMMAND_FILE_H
#define PACKWRIGHT_COMMAND_FILE_H

#include "builder/command_reader.h"
#include "payload/branding.h"

enum { COMMAND_END = -2, COMMAND_TEXT = -1 };
enum { SECTION_TEXT_SIZE = 5000 };

// The sections a keyword line starts.
enum CommandSection {
    SECTION_LICENSE = 1,
    SECTION_INFORMATION = 2,
    SECTION_AGREE = 3,
    SECTION_ADD = 4,
    SECTION_BANNER = 5,
    SECTION_NOTICE = 6,
    SECTION_TITLE = 7
};

// The CommandSection of "~LICENSE", "~INFORMATION", "~AGREE", "~ADD", "~BANNER", "~NOTICE",
// "~TITLE";
// -1 for anything else.
int LookupKeyword(const char *token);

// The keyword of a section, for its value (LookupKeyword's); null for none.
const char *KeywordOf(int value);

// Reads one line (at most 511 characters) into reader->line. COMMAND_END when nothing could
// be read, the keyword value for a keyword line, else COMMAND_TEXT.
int ReadCommandLine(CommandReader *reader);

// The bitmap a ~BANNER line just read names, as the command file spells it, cut out of
// reader->source in place; null when it names none.
const char *BannerPath(CommandReader *reader);

// The closing line of a command run, after CompileCommandFile's result.
static const char COMPILE_SUCCEEDED[] = "Success : Command file processed";
static const char COMPILE_FAILED[] = "Error in processing command file.";

// -1 when the command file cannot be opened or a read of it fails (a folder, say), otherwise
// 0 whatever became of single records.
int CompileCommandFile(const char *setupPath, const char *commandPath);

struct SetupAppend;

// What a compile tells its caller beside its log lines, record by record, as it goes.
// Members left null are not called. `append` says why a step failed (its failure and
// systemError) or, after a file, what was appended (LastAddedName, lastLength).
struct CompileReport {
    void *context;
    // The setup could not be opened, or could not be closed with a section's records,
    // none of which then stands.
    void (*setup)(void *context, const SetupAppend *append);
    // A ~LICENSE or ~INFORMATION section's record, the banner and lines (REC_BRANDING) or the
    // title (REC_TITLE):
    // 0 appended, -1 not.
    void (*text)(void *context, int type, int length, int outcome, const SetupAppend *append);
    // A file an ~ADD line names, its path spelt as `spelling` (a PathSpelling) says:
    // AddFileRecord's outcome.
    void (*file)(void *context, const char *filePath, int spelling, int outcome, const SetupAppend *append);
    // A file an ~ADD line names that is not tried: its section was ended by a file that
    // failed, or, with `unwritable` (which says why, as to `setup`), the setup could not be
    // opened for the section.
    void (*skipped)(void *context, const char *filePath, const SetupAppend *unwritable);
    // A ~BANNER bitmap that is refused, so that no banner and lines are written: `path` as
    // the command file spells it, null when the line names none; `read` ReadBannerBitmap's
    // result (-1 the file cannot be read, systemError then saying why; -3 it is a bitmap of
    // the size in *size; -2 it is no banner).
    void (*banner)(void *context, const char *path, int read, int systemError, const BitmapSize *size);
    // A ~TITLE line whose title is refused, so that no title is written: `use` is
    // TITLE_WRONG_LENGTH (none, or 256 characters or more) or TITLE_WRONG_BYTES (a control
    // character), as payload/setup_title.h says.
    void (*title)(void *context, int use);
};

// As CompileCommandFile, telling `report` (null for none) of each record, and sets
// *failedRecords to the number of texts and files that could not be appended: a file that
// ends its ~ADD section and each file after it that the section skips count one each. With
// a null setupPath it checks instead: every step of a compile onto the bare program, each
// file read through, and nothing written.
int CompileCommandFileReported(const char *setupPath, const char *commandPath, const CompileReport *report,
                               int *failedRecords);

// As CompileCommandFileReported for a command file already open for binary reading, at its
// start (a pipe, say, which can be opened only once), which it takes over and closes.
int CompileCommandStream(const char *setupPath, FILE *file, const CompileReport *report, int *failedRecords);

#endif
