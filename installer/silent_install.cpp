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
#include "text/message_log.h"
#include "text/shown_text.h"

static const char *const switchNames[SWITCH_COUNT] = { "/user=", "/files=", "/d=", "/log=" };
// The exit code of each InstallOutcome: stopping short happens here only without memory.
static const unsigned char exitCodes[] = { SILENT_INSTALLED, SILENT_INCOMPLETE, SILENT_INCOMPLETE,
                                           SILENT_NO_USER, SILENT_NO_USER, SILENT_DAMAGED };

static SilentSwitches g_switches;
static HostFile g_logFile;  // the log's temporary file, while the run writes one
static int g_logIncomplete;

int IsSilentCommand(const char *tail)
{
    // A tail starts with a byte above 32 (CommandLineTail), and a word ends at one of 32 or less.
    return tail[0] == '/' && (tail[1] | 0x20) == 's' && (unsigned char)tail[2] <= ' ';
}

static char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// 1 when a and b are one file name, ASCII letters in any case, as Windows compares them.
static int SameFileName(const char *a, const char *b)
{
    while (UpperAscii(*a) == UpperAscii(*b) && *a) {
        ++a;
        ++b;
    }
    return UpperAscii(*a) == UpperAscii(*b);
}

// Copies the next word of tail at *pos into *out, unquoted, NUL and one spare byte after
// it, and moves both on. The word's start, or null when none is left.
static char *NextWord(const char *tail, int *pos, char **out)
{
    const char *p = tail + *pos;
    while (*p > 0 && *p <= ' ')
        ++p;
    if (*p == '\0')
        return NULL;
    char *word = *out;
    int quoted = 0;
    for (; *p && (quoted || (unsigned char)*p > ' '); ++p) {
        if (*p == '"')
            quoted = !quoted;
        else
            *(*out)++ = *p;
    }
    *(*out)++ = '\0';
    *(*out)++ = '\0';
    *pos = (int)(p - tail);
    return word;
}

// The length of `name` (lower case: letters, '/' and '=') when word starts with it in any
// case, else 0. Setting bit 5 turns only an upper-case letter into that name's byte.
static int SwitchLength(const char *word, const char *name)
{
    int i = 0;
    while (name[i] && (word[i] | 0x20) == name[i])
        ++i;
    return name[i] ? 0 : i;
}

int ReadSilentSwitches(const char *tail, char *words, SilentSwitches *switches)
{
    memset(switches, 0, sizeof *switches);
    int pos = 0;
    NextWord(tail, &pos, &words);  // "/S"
    for (char *word; (word = NextWord(tail, &pos, &words)) != NULL;) {
        int kind = SWITCH_COUNT;
        int length = 0;
        while (--kind >= 0 && (length = SwitchLength(word, switchNames[kind])) == 0) {
        }
        const char *fault = "Unknown switch: ";
        if (kind >= 0) {
            char *value = word + length;
            fault = *value == '\0'           ? "Switch without a value: "
                    : switches->values[kind] ? "Switch given twice: "
                                             : NULL;
            if (!fault)
                switches->values[kind] = value;
        }
        if (fault && !switches->fault) {
            switches->fault = fault;
            switches->faultWord = word;
        }
    }
    // A folder of the caller's own has no Palm Desktop user.
    if (!switches->fault && switches->values[SWITCH_USER] && switches->values[SWITCH_FOLDER]) {
        switches->fault = "Switch not allowed with /D=: ";
        switches->faultWord = "/USER=";
    }
    return switches->fault ? -1 : 0;
}

// Writes text and a line end to the log file, if one is being written; control characters
// become '?' when `mask`, byte by byte, as report lines are short.
static void WriteToLog(const char *text, int mask)
{
    if (!g_logFile)
        return;
    int length = (int)strlen(text);
    if (!mask) {
        g_logIncomplete |= HostWrite(g_logFile, text, length);
    } else {
        for (int i = 0; i < length; ++i) {
            char c = text[i];
            MaskControlCharacters(&c, 1);
            g_logIncomplete |= HostWrite(g_logFile, &c, 1);
        }
    }
    g_logIncomplete |= HostWrite(g_logFile, "\r\n", 2);
}

// The message log's sink: each report line is a line of the file, masked as the report shows it.
static void WriteLogLine(const char *text)
{
    WriteToLog(text, 1);
}

// The licence counts as accepted; an information text goes to the log as it stands.
static int AnswerText(const char *text, int mode)
{
    if (mode == REC_INFORMATION)
        WriteToLog(text, 0);
    return 0;
}

// Picks the files /FILES= names, each in any case, or every file without it.
static int PickNamedFiles(FileList *files, int count)
{
    char *name = g_switches.values[SWITCH_FILES];
    for (int i = 0; i < count; ++i)
        files->entries[i].selected = name == NULL;
    while (name) {
        size_t length = strcspn(name, ",");
        char *next = name[length] ? name + length + 1 : NULL;
        name[length] = '\0';
        int found = 0;
        for (int i = 0; i < count; ++i)
            if (SameFileName(files->entries[i].name, name))
                files->entries[i].selected = found = 1;
        if (!found) {
            LogOutcome("Not in this setup: ", name, "");
            return -2;
        }
        name = next;
    }
    return 0;
}

// The user /USER= names, exactly as Palm Desktop spells it; without it, the only user.
static int PickNamedUser(const UserNames *users)
{
    const char *wanted = g_switches.values[SWITCH_USER];
    int count = users->count();
    if (!wanted)
        return count == 1 ? 0 : -1;
    for (int i = 0; i < count; ++i) {
        char name[PALM_USER_NAME_SIZE];
        if (users->name(i, name, sizeof name) == 0 && strcmp(name, wanted) == 0)
            return i;
    }
    return -1;
}

// Ends the /D= folder with a separator, in the spare byte after its NUL, and makes it and
// every folder above it that is missing.
static void MakeFolder(char *folder)
{
    size_t length = strlen(folder);
    if (folder[length - 1] != '\\' && folder[length - 1] != '/')
        folder[length] = '\\';
    for (char *p = folder + 1; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            char separator = *p;
            *p = '\0';
            HostMakeFolder(folder);
            *p = separator;
        }
    }
}

// Runs the steps once the switches are read; the exit code.
static int InstallWithSwitches(const char *folder)
{
    if (g_switches.fault) {
        LogOutcome(g_switches.fault, g_switches.faultWord, "");
        return SILENT_WRONG_SWITCH;
    }
    InstallerAnswers answers = { AnswerText, PickNamedFiles, PickNamedUser, folder, EXTRACT_NO_PROGRESS };
    return exitCodes[InstallSetup(&answers)];
}

int RunSilentInstaller(const char *tail)
{
    char *words = (char *)malloc(2 * strlen(tail) + 2);
    if (!words)
        return SILENT_INCOMPLETE;
    HostQuietErrors();
    char *folder = ReadSilentSwitches(tail, words, &g_switches) == 0 ? g_switches.values[SWITCH_FOLDER] : NULL;
    if (folder)
        MakeFolder(folder);
    // A log that cannot be written is a wrong command line, found before anything is installed.
    const char *logPath = g_switches.values[SWITCH_LOG];
    char tempPath[TEMP_PATH_SIZE];
    int exitCode = SILENT_WRONG_SWITCH;
    g_logIncomplete = 0;
    g_logFile = logPath ? CreateTempBeside(logPath, tempPath) : NULL;
    if (g_logFile || !logPath) {
        SetMessageSink(WriteLogLine);
        exitCode = InstallWithSwitches(folder);
        SetMessageSink(NULL);
    }
    if (g_logFile)
        CommitTemp(g_logFile, tempPath, logPath, !g_logIncomplete);
    g_logFile = NULL;
    free(words);
    return exitCode;
}
