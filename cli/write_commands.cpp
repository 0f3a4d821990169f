/* write_commands.cpp: `new` writes the embedded program; `compile` hands the command file to
   builder/'s compiler, prints its log line by line, says on standard error why each record
   that failed did, and tells a build script through the exit status whether every record
   was appended; `build` does the same onto a fresh program in a temporary file, which
   replaces the setup only when every record is in it; `check` takes the compiler's own
   steps with nothing written. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "builder/command_file.h"
#include "builder/command_warnings.h"
#include "cli/cli.h"
#include "cli/embedded_program.h"
#include "payload/file_replace.h"
#include "payload/plain_file_name.h"
#include "payload/record_writer.h"
#include "payload/setup_title.h"
#include "text/message_log.h"

// A path a command file spells, up to four bytes a character, whole, as ShowLoggedText
// shows it: up to three bytes a byte.
enum { SHOWN_PATH_SIZE = 3 * COMMAND_SOURCE_SIZE };

// --- new ----------------------------------------------------------------------------------

// Starts a temporary file beside `target` that holds the embedded program. The temporary,
// its path in tempPath (TEMP_PATH_SIZE bytes); or null with the reason on standard error.
static HostFile StartProgramCopy(const char *target, char *tempPath)
{
    char reason[ERROR_TEXT_SIZE];
    HostFile temp = CreateTempBeside(target, tempPath);
    if (temp && HostWrite(temp, g_embeddedProgram, STUB_LENGTH) == 0)
        return temp;
    LastErrorText(reason);
    if (temp)
        CommitTemp(temp, tempPath, target, 0);
    PrintError("cannot write %s: %s", target, reason);
    return NULL;
}

// Moves a finished temporary over `target`. 0; or -1 with the reason on standard error.
static int CommitProgramCopy(HostFile temp, const char *tempPath, const char *target)
{
    if (CommitTemp(temp, tempPath, target, 1) == 0)
        return 0;
    char reason[ERROR_TEXT_SIZE];
    LastErrorText(reason);
    PrintError("cannot write %s: %s", target, reason);
    return -1;
}

// Writes the embedded program to `target` through a temporary file beside it, so that a
// failed write leaves what was there. 0; or -1 with the reason on standard error.
static int WriteProgram(const char *target)
{
    char tempPath[TEMP_PATH_SIZE];
    HostFile temp = StartProgramCopy(target, tempPath);
    return temp ? CommitProgramCopy(temp, tempPath, target) : -1;
}

// 1 when writing the program over `target` loses nothing: no file, an empty one, or a bare
// program. Otherwise says what is there and 0.
static int MayReplace(const char *target)
{
    OpenedSetup setup;
    if (OpenSetup(target, &setup) != 0)
        return 1;  // nothing there, or nothing readable: the write tells
    long long length = setup.fileLength;
    int program = setup.isProgram;
    CloseSetup(&setup);
    if (length == 0 || (length == STUB_LENGTH && program))
        return 1;
    if (program)
        PrintError("%s holds %lld bytes after the program (records, or a signature); "
                   "'new --force' replaces it", target, length - STUB_LENGTH);
    else
        PrintError("%s exists and is not a bare program; 'new --force' replaces it", target);
    return 0;
}

int RunNew(const Arguments *arguments)
{
    const char *target = arguments->operands[0];
    if (!(arguments->options & OPTION_FORCE) && !MayReplace(target))
        return EXIT_FAILED;
    return WriteProgram(target) == 0 ? EXIT_DONE : EXIT_FAILED;
}

// --- what compile and check say about a record ----------------------------------------------

// A path from the command file as it may be printed (ShowLoggedText); one longer than any a
// command file spells is cut.
static void ShowPath(const char *path, char *shown)
{
    char cut[COMMAND_SOURCE_SIZE];
    snprintf(cut, sizeof cut, "%s", path);
    ShowLoggedText(cut, shown);
}

// Why an append step failed, in words, for an AppendFailure.
static void DescribeAppendFailure(const SetupAppend *append, char *text)
{
    static const char *const failureTexts[] = {
        NULL,
        NULL,  // APPEND_SYSTEM: the system's words
        "the setup would grow past 2147483647 bytes, the most a setup holds",
        "its full path is longer than the 259 bytes the program takes",
        "its name is longer than the 255 bytes a record holds",
        "the path ends in a separator and names no file",
        "it is the setup itself",
        "a setup holds at most 100 files",
        "its name cannot be spelt in Windows-1252, the code page of record names",
        "the installer would not write a file of this name: a device, a character Windows "
        "refuses, or a trailing dot or blank",
    };
    int failure = append->failure;
    if (failure == APPEND_SYSTEM && append->systemError != 0)
        HostErrorText(append->systemError, text, ERROR_TEXT_SIZE);
    else if (failure > APPEND_SYSTEM && failure < (int)(sizeof failureTexts / sizeof *failureTexts))
        snprintf(text, ERROR_TEXT_SIZE, "%s", failureTexts[failure]);
    else
        snprintf(text, ERROR_TEXT_SIZE, "it could not be read or written whole");
}

static const char *TextWords(int type)
{
    return type == REC_LICENSE    ? "licence"
           : type == REC_BRANDING ? "banner and lines"
           : type == REC_TITLE    ? "title"
                                  : "information text";
}

// One line on standard error for a record the compile could not append; 1 when it failed.
static int TellFailure(const char *filePath, int outcome, const SetupAppend *append)
{
    if (outcome == 0)
        return 0;
    char shown[SHOWN_PATH_SIZE];
    char reason[ERROR_TEXT_SIZE];
    ShowPath(filePath, shown);
    DescribeAppendFailure(append, reason);
    if (outcome == -2)
        PrintError("cannot add %s: writing to the setup failed: %s", shown, reason);
    else
        PrintError("cannot add %s: %s", shown, reason);
    return 1;
}

// The setup is named `setupPath` when it is given, else by the path the append wrote.
static void TellNamedSetupFailure(const char *setupPath, const SetupAppend *append)
{
    char reason[ERROR_TEXT_SIZE];
    DescribeAppendFailure(append, reason);
    if (!setupPath)
        setupPath = append->path ? append->path : "the setup";
    PrintError("cannot append to %s: %s", setupPath, reason);
}

static void TellSetupFailure(void *, const SetupAppend *append)
{
    TellNamedSetupFailure(NULL, append);
}

static void TellTextFailure(void *, int type, int, int outcome, const SetupAppend *append)
{
    char reason[ERROR_TEXT_SIZE];
    if (outcome == 0)
        return;
    DescribeAppendFailure(append, reason);
    PrintError("cannot append the %s: %s", TextWords(type), reason);
}

static void TellFileFailure(void *, const char *filePath, int, int outcome, const SetupAppend *append)
{
    TellFailure(filePath, outcome, append);
}

static void TellNamedSkipped(const char *setupPath, const char *filePath, const SetupAppend *unwritable)
{
    char shown[SHOWN_PATH_SIZE];
    ShowPath(filePath, shown);
    if (!unwritable) {
        PrintError("skipped %s: its ~ADD section stops at the failure before it", shown);
        return;
    }
    char reason[ERROR_TEXT_SIZE];
    DescribeAppendFailure(unwritable, reason);
    if (!setupPath)
        setupPath = unwritable->path ? unwritable->path : "";
    PrintError("cannot add %s: the setup %s could not be written: %s", shown, setupPath, reason);
}

static void TellSkipped(void *, const char *filePath, const SetupAppend *unwritable)
{
    TellNamedSkipped(NULL, filePath, unwritable);
}

static void TellBannerFailure(void *, const char *path, int read, int systemError, const BitmapSize *size)
{
    if (!path) {
        PrintError("~BANNER names no bitmap file on its line; no banner and lines are written");
        return;
    }
    char shown[SHOWN_PATH_SIZE];
    char reason[ERROR_TEXT_SIZE];
    ShowPath(path, shown);
    if (read == -3)
        snprintf(reason, sizeof reason, "it is %d x %d pixels, not 325 x 51", size->width, size->height);
    else if (read == -2)
        snprintf(reason, sizeof reason, "it is not a bitmap of 325 x 51 pixels in 24-bit or 32-bit colour, "
                                        "uncompressed or with bit fields");
    else
        HostErrorText(systemError, reason, sizeof reason);
    PrintError("cannot use the banner %s: %s; no banner and lines are written", shown, reason);
}

static void TellTitleFailure(void *, int use)
{
    PrintError(use == TITLE_WRONG_BYTES ? "the ~TITLE line's title holds a control character; no title is written"
               : "~TITLE gives no title of 1 to 255 characters on its line; no title is written");
}

// 1 when `file` is something a command file may be read from to its end: a regular file, a
// pipe or a socket, or a terminal. A device such as /dev/zero never ends. Sets errno when not.
static int IsReadableToAnEnd(FILE *file)
{
    struct stat status;
    if (fstat(fileno(file), &status) != 0)
        return 0;
    if (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || isatty(fileno(file)))
        return 1;
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return 0;
}

// Opens the command file for the compile, once: a pipe (a shell's <(...), /dev/stdin) gives
// its bytes only once, so it is opened before the setup is touched and handed to the
// compile. The file; or null after saying why not.
static FILE *OpenCommandFile(const char *commandPath)
{
    FILE *file = fopen(commandPath, "rb");
    if (file && IsReadableToAnEnd(file))
        return file;
    int error = errno;
    if (file)
        fclose(file);
    char reason[ERROR_TEXT_SIZE];
    HostErrorText(error, reason, sizeof reason);
    PrintError("cannot open the command file %s: %s", commandPath, reason);
    return NULL;
}

// --- the warnings compile and check share --------------------------------------------------

// Each warning is a line of standard error, shown as the report's lines are.
static void PrintWarning(void *, const char *text)
{
    char *shown = (char *)malloc(3 * strlen(text) + 1);
    if (shown)
        ShowLoggedText(text, shown);
    PrintError("warning: %s", shown ? shown : "?");
    free(shown);
}

// The file records of the setup at `setupPath` the walk reaches; 0 for none, or for a setup
// the compile will refuse or write afresh.
static int FilesHeld(const char *setupPath)
{
    OpenedSetup setup;
    if (!setupPath || OpenSetup(setupPath, &setup) != 0)
        return 0;
    int records = 0, files = 0;
    long long walkEnd;
    WalkPayload(&setup.payload, &records, &files, &walkEnd);
    CloseSetup(&setup);
    return files;
}

FILE *OpenWarnedCommandFile(const char *commandPath, const char *setupPath, int *warnings)
{
    *warnings = 0;
    FILE *commands = OpenCommandFile(commandPath);
    if (!commands)
        return NULL;
    SetMessageSink(PrintWarning, NULL);
    commands = LogCommandWarnings(commands, FilesHeld(setupPath), warnings);
    SetMessageSink(NULL, NULL);
    ClearMessageLog();
    if (!commands)
        PrintError("cannot read the command file %s to its end", commandPath);
    return commands;
}

int FailsStrict(const Arguments *arguments, int warnings, const char *consequence)
{
    if (!(arguments->options & OPTION_STRICT) || warnings == 0)
        return 0;
    PrintError("%s: %d warning%s, and --strict: %s", arguments->operands[arguments->count - 1], warnings,
               warnings == 1 ? "" : "s", consequence);
    return 1;
}

// --- compile ------------------------------------------------------------------------------

// Where a compile writes to a temporary in the setup's place (a build), the path it wrote
// and the setup's path as the author gave it.
struct WrittenPath {
    const char *written;
    const char *shown;
};

// Each log entry is a line of standard output, shown as the program's report shows it
// (ShowLoggedText): a name or path from the command file cannot drive the terminal. With a
// WrittenPath, an entry naming the temporary names the setup.
static void PrintLogEntry(void *context, const char *text)
{
    const WrittenPath *path = (const WrittenPath *)context;
    if (path && strcmp(text, path->written) == 0)
        text = path->shown;
    char *shown = (char *)malloc(3 * strlen(text) + 1);
    if (!shown) {
        printf("?\n");
        return;
    }
    ShowLoggedText(text, shown);
    printf("%s\n", shown);
    free(shown);
}

// Makes sure the compile appends to a setup an installer will read whole: where no file is,
// the program is written first; what is not a setup, or is damaged, is refused. The offset
// where the first new record goes, or -1 after saying why nothing may be appended.
static long long PrepareSetup(const char *setupPath)
{
    OpenedSetup setup;
    if (OpenSetup(setupPath, &setup) != 0) {
        int error = HostLastError();
        if (error != ENOENT) {
            char reason[ERROR_TEXT_SIZE];
            HostErrorText(error, reason, sizeof reason);
            PrintError("cannot read %s: %s", setupPath, reason);
            return -1;
        }
        if (WriteProgram(setupPath) != 0)
            return -1;
        PrintError("%s did not exist: wrote the bare program there first, as 'packwright new' does",
                   setupPath);
        return STUB_LENGTH;
    }
    char line[300];
    int refused = DescribeNotASetup(&setup, line, sizeof line);
    int records, fileRecords;
    long long walkEnd = -1;
    if (!refused) {
        int end = WalkPayload(&setup.payload, &records, &fileRecords, &walkEnd);
        // Records appended after the damage would be reached by no installer.
        refused = DescribeDamage(&setup, end, walkEnd, records, line, sizeof line);
    }
    CloseSetup(&setup);
    if (refused) {
        PrintError("%s: %s Nothing was appended.", setupPath, line);
        return -1;
    }
    return walkEnd;
}

struct NewRecords {
    const char *setupPath;        // as the author named it
    const SetupPayload *payload;
    long long start;
    // The names of the file records the setup held before, as far as an installer lists them.
    char (*held)[RECORD_NAME_SIZE];
    int heldCount;
};

// Warns about a file record from the compile that is no well-formed Palm database, and
// about one whose name a record the setup held already has: both are installed, one after
// the other, so the installer leaves the later one.
static int WarnAboutFile(void *context, long long offset, const SetupRecordHeader *header)
{
    NewRecords *added = (NewRecords *)context;
    if (header->type != REC_FILE)
        return 0;
    char shown[SHOWN_NAME_SIZE];
    if (offset < added->start) {
        if (added->held && added->heldCount < MAX_FILE_ENTRIES)
            memcpy(added->held[added->heldCount++], header->name, RECORD_NAME_SIZE);
        return 0;
    }
    ShowStoredName(header->name, shown);
    for (int i = 0; i < added->heldCount; ++i)
        if (NamesOneFile(added->held[i], header->name)) {
            PrintError("warning: %s already held a file named %s; the installer will write the later one, "
                       "appended now", added->setupPath, shown);
            break;
        }
    PalmDatabaseInfo info;
    int check = CheckStoredDatabase(added->payload, offset, header, &info);
    if (check != PALM_WELL_FORMED)
        PrintError("warning: %s is not a well-formed Palm database: %s", shown, PalmCheckText(check));
    return 0;
}

// The warnings about the file records the compile added to `path` from offset `start` on;
// `setupPath` names the setup for the author.
static void CheckAddedFiles(const char *path, const char *setupPath, long long start)
{
    OpenedSetup setup;
    if (OpenSetup(path, &setup) != 0)
        return;
    // Without memory for the names, the setup's earlier names are not compared.
    NewRecords added = { setupPath, &setup.payload, start, NULL, 0 };
    if (start > STUB_LENGTH)
        added.held = (char (*)[RECORD_NAME_SIZE])malloc((size_t)MAX_FILE_ENTRIES * RECORD_NAME_SIZE);
    long long walkEnd;
    VisitPayload(&setup.payload, WarnAboutFile, &added, &walkEnd);
    free(added.held);
    CloseSetup(&setup);
}

// Compiles the open command file onto the setup at `path`, printing the log and why each
// record failed; `setupPath` names the setup for the author. 1 when every text and file was
// appended.
static int CompileOnto(const char *path, const char *setupPath, const char *commandPath, FILE *commands,
                       const CompileReport *report, long long start)
{
    WrittenPath written = { path, setupPath };
    SetMessageSink(PrintLogEntry, strcmp(path, setupPath) != 0 ? &written : NULL);
    int failedRecords = 0;
    int compiled = CompileCommandStream(path, commands, report, &failedRecords);
    LogMessage(compiled != 0 ? COMPILE_FAILED : COMPILE_SUCCEEDED);
    SetMessageSink(NULL, NULL);
    fflush(stdout);
    if (compiled != 0)
        PrintError("cannot read the command file %s to its end", commandPath);
    else if (failedRecords > 0)
        PrintError("%d record%s could not be appended", failedRecords, failedRecords == 1 ? "" : "s");
    CheckAddedFiles(path, setupPath, start);
    return compiled == 0 && failedRecords == 0;
}

// The command file of a compile or a build (its second operand), its warnings given, the
// files of `heldBy` counted as held; null, with the report's failure line printed, when it
// cannot be read or --strict refuses it.
static FILE *OpenCommandsToCompile(const Arguments *arguments, const char *heldBy, const char *consequence)
{
    int warnings;
    FILE *commands = OpenWarnedCommandFile(arguments->operands[1], heldBy, &warnings);
    if (commands && FailsStrict(arguments, warnings, consequence)) {
        fclose(commands);
        commands = NULL;
    }
    if (!commands)
        printf("%s\n", COMPILE_FAILED);
    return commands;
}

int RunCompile(const Arguments *arguments)
{
    const char *setupPath = arguments->operands[0];
    const char *commandPath = arguments->operands[1];
    FILE *commands = OpenCommandsToCompile(arguments, setupPath, "nothing was appended");
    if (!commands)
        return EXIT_FAILED;
    long long start = PrepareSetup(setupPath);
    if (start < 0) {
        fclose(commands);
        return EXIT_FAILED;
    }
    CompileReport report = { NULL, TellSetupFailure, TellTextFailure, TellFileFailure, TellSkipped,
                             TellBannerFailure, TellTitleFailure };
    return CompileOnto(setupPath, setupPath, commandPath, commands, &report, start) ? EXIT_DONE : EXIT_FAILED;
}

// --- build --------------------------------------------------------------------------------

// A build's failures name the setup as the author did, not the temporary it writes.
static void TellBuildSetupFailure(void *context, const SetupAppend *append)
{
    TellNamedSetupFailure((const char *)context, append);
}

static void TellBuildSkipped(void *context, const char *filePath, const SetupAppend *unwritable)
{
    TellNamedSkipped((const char *)context, filePath, unwritable);
}

// 1 when a build may replace `target`: nothing is there, or an empty file, or a setup (a
// file that starts with the program), whatever its records. Anything else, a command file
// given in the setup's place say, is kept, and said so.
static int MayRebuild(const char *target)
{
    OpenedSetup setup;
    if (OpenSetup(target, &setup) != 0)
        return 1;  // nothing there, or nothing readable: the move tells
    int replaceable = setup.fileLength == 0 || setup.isProgram;
    CloseSetup(&setup);
    if (!replaceable)
        PrintError("%s exists and is not a setup; build replaces only a setup", target);
    return replaceable;
}

int RunBuild(const Arguments *arguments)
{
    const char *setupPath = arguments->operands[0];
    const char *commandPath = arguments->operands[1];
    // A build starts from the bare program: no file of SETUP's counts as held.
    FILE *commands = OpenCommandsToCompile(arguments, NULL, "nothing was written");
    if (!commands)
        return EXIT_FAILED;
    char tempPath[TEMP_PATH_SIZE];
    HostFile temp = MayRebuild(setupPath) ? StartProgramCopy(setupPath, tempPath) : NULL;
    if (!temp) {
        fclose(commands);
        return EXIT_FAILED;
    }
    // The compile opens the temporary by its path; this handle keeps it until the commit.
    CompileReport report = { (void *)setupPath, TellBuildSetupFailure, TellTextFailure, TellFileFailure,
                             TellBuildSkipped, TellBannerFailure, TellTitleFailure };
    if (!CompileOnto(tempPath, setupPath, commandPath, commands, &report, STUB_LENGTH)) {
        CommitTemp(temp, tempPath, setupPath, 0);
        PrintError("nothing was written to %s", setupPath);
        return EXIT_FAILED;
    }
    return CommitProgramCopy(temp, tempPath, setupPath) == 0 ? EXIT_DONE : EXIT_FAILED;
}

// --- check --------------------------------------------------------------------------------

struct Check {
    int problems;
    int records;
    int files;
    long long setupLength;   // the bare program and the records so far
};

static void CheckSetupFailure(void *context, const SetupAppend *append)
{
    TellSetupFailure(context, append);
    ++((Check *)context)->problems;
}

static void CheckText(void *context, int type, int length, int outcome, const SetupAppend *append)
{
    Check *check = (Check *)context;
    if (outcome != 0) {
        TellTextFailure(context, type, length, outcome, append);
        ++check->problems;
        return;
    }
    printf("%s (%d bytes)\n", TextWords(type), length);
    ++check->records;
    check->setupLength += RECORD_HEADER_SIZE + length;
}

// The Palm database check of the file a record would copy; its words go to `facts`.
static int CheckPalmFile(const char *filePath, int spelling, long long length, char *facts, int factsSize)
{
    PalmDatabaseInfo info;
    HostFile file = HostOpenSpelt(filePath, spelling);
    int check = file ? CheckPalmDatabase(file, 0, length, &info) : PALM_UNREADABLE;
    if (file)
        HostClose(file);
    if (check == PALM_WELL_FORMED)
        DescribePalmDatabase(&info, facts, factsSize);
    return check;
}

static void CheckFile(void *context, const char *filePath, int spelling, int outcome, const SetupAppend *append)
{
    Check *check = (Check *)context;
    if (TellFailure(filePath, outcome, append)) {
        ++check->problems;
        return;
    }
    // A name the installer would not write failed the step itself (APPEND_NOT_PLAIN_NAME).
    char shown[SHOWN_PATH_SIZE];
    ShowPath(LastAddedName(append), shown);
    char facts[SHOWN_NAME_SIZE + 100] = "";
    int palm = CheckPalmFile(filePath, spelling, append->lastLength, facts, sizeof facts);
    if (palm != PALM_WELL_FORMED) {
        PrintError("%s is not a well-formed Palm database: %s", shown, PalmCheckText(palm));
        ++check->problems;
    }
    printf("%s (%lld bytes%s%s)\n", shown, append->lastLength, facts[0] ? "; " : "", facts);
    ++check->records;
    ++check->files;
    check->setupLength += RECORD_HEADER_SIZE + append->lastLength;
}

static void CheckSkipped(void *context, const char *filePath, const SetupAppend *unwritable)
{
    TellSkipped(context, filePath, unwritable);
    ++((Check *)context)->problems;
}

static void CheckBanner(void *context, const char *path, int read, int systemError, const BitmapSize *size)
{
    TellBannerFailure(context, path, read, systemError, size);
    ++((Check *)context)->problems;
}

static void CheckTitle(void *context, int use)
{
    TellTitleFailure(context, use);
    ++((Check *)context)->problems;
}

int RunCheck(const Arguments *arguments)
{
    const char *commandPath = arguments->operands[0];
    Check check = { 0, 0, 0, STUB_LENGTH };
    CompileReport report = { &check, CheckSetupFailure, CheckText, CheckFile, CheckSkipped, CheckBanner, CheckTitle };
    int failedRecords = 0;
    int warnings;
    FILE *commands = OpenWarnedCommandFile(commandPath, NULL, &warnings);
    if (!commands)
        return EXIT_FAILED;
    if (CompileCommandStream(NULL, commands, &report, &failedRecords) != 0) {
        PrintError("cannot read the command file %s to its end", commandPath);
        return EXIT_FAILED;
    }
    fflush(stdout);
    // Whatever compile would count as not appended fails the check too, told or not.
    if (check.problems < failedRecords)
        check.problems = failedRecords;
    if (check.problems > 0) {
        PrintError("%s: %d problem%s; compile would not append all it lists", commandPath, check.problems,
                   check.problems == 1 ? "" : "s");
        return EXIT_FAILED;
    }
    if (FailsStrict(arguments, warnings, "the check fails"))
        return EXIT_FAILED;
    printf("%s: %d record%s, %d of them file%s; compiled onto the bare program they make a setup of "
           "%lld bytes.\n", commandPath, check.records, check.records == 1 ? "" : "s", check.files,
           check.files == 1 ? "" : "s", check.setupLength);
    return EXIT_DONE;
}
