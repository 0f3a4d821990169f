/* silent_install.cpp: the answers of a run from a script. The switches pick the files, the
   user or a folder of the caller's own; the licence counts as accepted; information texts
   and the report's lines go to the log file, which is written whole or not at all. */
#include "installer/silent_install.h"

#include <stdlib.h>
#include <string.h>

#include "installer/extract.h"
#include "installer/palm_users.h"
#include "installer/run_installer.h"
#include "payload/file_replace.h"
#include "payload/plain_file_name.h"
#include "text/message_log.h"
#include "text/tokens.h"

static const char *const switchNames[SWITCH_COUNT] = { "/user=", "/files=", "/d=", "/log=" };
// The words that ask for a silent run, as scripts written for other installers spell it, one
// after another; an empty one ends them.
static const char SILENT_WORDS[] = "/s\0/silent\0/verysilent\0/quiet\0/q\0";
static const char LIST_GAPS[] = ", \t";  // what /FILES= holds between its names
// The exit code of each InstallOutcome: stopping short happens here only without memory.
static const unsigned char exitCodes[] = { SILENT_INSTALLED, SILENT_INCOMPLETE, SILENT_INCOMPLETE,
                                           SILENT_NO_USER,   SILENT_NO_USER,    SILENT_NO_USER,
                                           SILENT_DAMAGED,   SILENT_WRONG_SWITCH };
static_assert(sizeof exitCodes == INSTALL_OUTCOME_COUNT, "an exit code for each outcome");

// One silent run: the answerers' and the log sink's context.
struct SilentRun {
    SilentSwitches switches;
    HostFile logFile;   // the log's temporary file, while the run writes one
    int logIncomplete;  // a write to it failed
};

// The length of `name` when `word` starts with it, ASCII letters in any case and every
// other byte as it is (no other byte stands for '/' or '='); else 0.
static int PrefixLength(const char *word, const char *name)
{
    int i = 0;
    while (name[i] && UpperAscii(word[i]) == UpperAscii(name[i]))
        ++i;
    return name[i] ? 0 : i;
}

// 1 when a and b are one name, ASCII letters in any case, as Windows compares file names.
static int SameInAnyCase(const char *a, const char *b)
{
    int length = PrefixLength(a, b);
    return (length || !*b) && a[length] == '\0';
}

// 1 when `word` asks for a silent run.
static int IsSilentWord(const char *word)
{
    for (const char *silent = SILENT_WORDS; *silent; silent += strlen(silent) + 1)
        if (SameInAnyCase(word, silent))
            return 1;
    return 0;
}

// A folder of /D= is spelt for Windows, where both end a folder's name.
static int IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Keeps the first fault of the command line.
static void NoteFault(SilentSwitches *switches, const char *fault, const char *word)
{
    if (!switches->fault) {
        switches->fault = fault;
        switches->faultWord = word;
    }
}

// 1 when the folder of /D= leaves no room for the temporaries every file is written through.
static int IsFolderTooLong(const char *folder)
{
    size_t length = strlen(folder);
    return length + !IsSeparator(folder[length - 1]) > TEMP_FOLDER_LIMIT;
}

int ReadSilentSwitches(const char *tail, char *words, SilentSwitches *switches)
{
    memset(switches, 0, sizeof *switches);
    int pos = 0;
    for (char *word; (word = NextQuotedWord(tail, &pos, &words)) != NULL;) {
        int kind = SWITCH_COUNT;
        int length = 0;
        while (--kind >= 0 && (length = PrefixLength(word, switchNames[kind])) == 0) {
        }
        const char *fault = "Unknown switch: ";
        if (IsSilentWord(word)) {
            fault = NULL;
            switches->silent = 1;
        } else if (kind >= 0) {
            char *value = word + length;
            // A /FILES= of commas and blanks alone names no file either.
            size_t gaps = strspn(value, kind == SWITCH_FILES ? LIST_GAPS : "");
            fault = value[gaps] == '\0'       ? "Switch without a value: "
                    : switches->values[kind] ? "Switch given twice: "
                                             : NULL;
            if (!fault)
                switches->values[kind] = value;
        }
        if (fault)
            NoteFault(switches, fault, word);
    }
    const char *folder = switches->values[SWITCH_FOLDER];
    // A folder of the caller's own has no Palm Desktop user.
    if (folder && switches->values[SWITCH_USER])
        NoteFault(switches, "Switch not allowed with /D=: ", "/USER=");
    // The value follows the three bytes of "/D=".
    if (folder && IsFolderTooLong(folder))
        NoteFault(switches, "Folder name too long: ", folder - 3);
    return switches->fault ? -1 : 0;
}

// The next name of a /FILES= list at *list, without the blanks around it, NUL-terminated in
// place, and *list moved past it; empty elements are passed over. Null when none is left.
static char *NextListedName(char **list)
{
    char *name = *list + strspn(*list, LIST_GAPS);
    char *end = name;
    char *p = name;
    for (; *p && *p != ','; ++p)
        if ((unsigned char)*p > ' ')
            end = p + 1;
    *list = p + (*p != '\0');
    *end = '\0';
    return end != name ? name : NULL;
}

// Writes text and a line end to the run's log file, if it writes one. The message log's
// sink: each report line, masked as the report shows it, is a line of the file.
static void WriteLogLine(void *context, const char *text)
{
    SilentRun *run = (SilentRun *)context;
    if (!run->logFile)
        return;
    run->logIncomplete |= HostWrite(run->logFile, text, (int)strlen(text));
    run->logIncomplete |= HostWrite(run->logFile, "\r\n", 2);
}

// The licence counts as accepted; an information text goes to the log as it stands.
static int AnswerText(void *context, const char *text, int mode)
{
    if (mode == REC_INFORMATION)
        WriteLogLine(context, text);
    return 0;
}

// Picks the files /FILES= names, each in any case, or every file without it. -2, with each
// name the setup lacks logged, when it lacks one.
static int PickNamedFiles(void *context, FileList *files, int count)
{
    char *list = ((SilentRun *)context)->switches.values[SWITCH_FILES];
    for (int i = 0; i < count; ++i)
        files->entries[i].selected = list == NULL;
    int result = 0;
    for (char *name; list && (name = NextListedName(&list)) != NULL;) {
        int found = 0;
        for (int i = 0; i < count; ++i)
            if (SameInAnyCase(files->entries[i].name, name))
                files->entries[i].selected = found = 1;
        if (!found) {
            LogOutcome("Not in this setup: ", name, "");
            result = -2;
        }
    }
    return result;
}

// The user /USER= names: the one spelt exactly so, else the only one whose name differs in
// case alone; without it, the only user. When none is picked, logs what was asked and, one a
// line, the users there are, so that the script's author can name one.
static int PickNamedUser(void *context, const UserNames *users)
{
    const char *wanted = ((SilentRun *)context)->switches.values[SWITCH_USER];
    int count = users->count();
    int picked = 0;
    int matches = wanted ? 0 : count;
    char name[PALM_USER_NAME_SIZE];
    for (int i = 0; wanted && i < count; ++i) {
        if (users->name(i, name, sizeof name) == 0 && SameInAnyCase(name, wanted)) {
            if (strcmp(name, wanted) == 0)
                return i;
            picked = i;
            ++matches;
        }
    }
    if (matches == 1)
        return picked;
    LogOutcome("/USER=", wanted ? wanted : "", " names none of these users:");
    for (int i = 0; i < count; ++i)
        if (users->name(i, name, sizeof name) == 0)
            LogOutcome("  ", name, "");
    return -1;
}

// Ends the /D= folder with a separator, in the spare byte after its NUL, and makes it and
// every folder above it that is missing.
static void MakeFolder(char *folder)
{
    size_t length = strlen(folder);
    if (!IsSeparator(folder[length - 1]))
        folder[length] = '\\';
    for (char *p = folder + 1; *p; ++p) {
        if (IsSeparator(*p)) {
            char separator = *p;
            *p = '\0';
            HostMakeFolder(folder);
            *p = separator;
        }
    }
}

// 1 when the log can take the place of what `path` names: a plain file name (not a
// folder's closing separator, not a device), not an existing folder, not the running setup.
// Moved there at the end, the log would fail only after the install.
static int IsLogTarget(const char *path)
{
    if (!IsPlainFileName(FinalComponent(path)) || HostIsFolder(path))
        return 0;
    HostFile existing = HostOpenRead(path);
    HostFile own = existing ? HostOpenOwnFile() : NULL;
    int isOwn = own && HostSameOpenFile(existing, own);
    if (own)
        HostClose(own);
    if (existing)
        HostClose(existing);
    return !isOwn;
}

// Runs the steps once the switches are read; the exit code.
static int InstallWithSwitches(SilentRun *run, const SetupPayload *setup)
{
    const SilentSwitches *switches = &run->switches;
    if (switches->fault) {
        LogOutcome(switches->fault, switches->faultWord, "");
        return SILENT_WRONG_SWITCH;
    }
    char *folder = switches->values[SWITCH_FOLDER];
    if (folder)
        MakeFolder(folder);
    InstallerAnswers answers = { run, AnswerText, PickNamedFiles, PickNamedUser, folder, EXTRACT_SAY_WHY };
    return exitCodes[InstallSetup(&answers, setup)];
}

int RunSilentInstaller(const char *tail, const SetupPayload *setup)
{
    // Without memory to read the words, a run that may have been asked to be silent shows
    // no window either.
    char *words = (char *)malloc(2 * strlen(tail) + 2);
    if (!words)
        return SILENT_INCOMPLETE;
    SilentRun run;
    ReadSilentSwitches(tail, words, &run.switches);
    if (!run.switches.silent) {
        free(words);
        return -1;
    }
    HostQuietErrors();
    // A log that cannot be written is a wrong command line, found before anything is installed.
    const char *logPath = run.switches.values[SWITCH_LOG];
    char tempPath[TEMP_PATH_SIZE];
    int exitCode = SILENT_WRONG_SWITCH;
    run.logIncomplete = 0;
    run.logFile = logPath && IsLogTarget(logPath) ? CreateTempBeside(logPath, tempPath) : NULL;
    if (run.logFile || !logPath) {
        SetMessageSink(WriteLogLine, &run);
        exitCode = InstallWithSwitches(&run, setup);
        SetMessageSink(NULL, NULL);
    }
    if (run.logFile && CommitTemp(run.logFile, tempPath, logPath, !run.logIncomplete) != 0 && exitCode == SILENT_INSTALLED)
        exitCode = SILENT_NO_LOG;
    free(words);
    return exitCode;
}
