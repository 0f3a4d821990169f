/* command_file.cpp: compiles a command file (licence, information texts, files to add)
   into records appended to a setup. The record bytes are record_writer.cpp's business. */
#include "builder/command_file.h"

#include <string.h>

#include "payload/record_writer.h"
#include "text/message_log.h"
#include "text/tokens.h"

struct KeywordRow {
    const char *keyword;
    int value;
};

static const KeywordRow keywordTable[] = {
    { "~LICENSE", 1 }, { "~INFORMATION", 2 }, { "~AGREE", 3 }, { "~ADD", 4 },
};

enum { KEYWORD_TOKEN_SIZE = 100, CTRL_Z = 26 };
enum { SECTION_LICENSE = 1, SECTION_INFORMATION = 2, SECTION_AGREE = 3, SECTION_ADD = 4 };

struct SectionText {
    char text[SECTION_TEXT_SIZE];
    int used;
};

int LookupKeyword(const char *token)
{
    for (const KeywordRow &row : keywordTable)
        if (strcmp(token, row.keyword) == 0)
            return row.value;
    return -1;
}

// One character as a text-mode read gives it on Windows, on every platform alike: a
// carriage return before a line feed is dropped, and Ctrl-Z ends the file for good.
static int ReadTextChar(FILE *file)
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

// Reads up to COMMAND_LINE_SIZE - 1 characters, up to and including a line feed. NUL bytes
// are kept as read, so the line's content ends at the first of them. 0, or -1 at the end.
static int ReadTextLine(char *line, FILE *file)
{
    int length = 0;
    while (length < COMMAND_LINE_SIZE - 1) {
        int c = ReadTextChar(file);
        if (c == EOF)
            break;
        line[length++] = (char)c;
        if (c == '\n')
            break;
    }
    line[length] = '\0';
    return length > 0 ? 0 : -1;
}

int ReadCommandLine(char *line, FILE *commandFile)
{
    if (ReadTextLine(line, commandFile) != 0)
        return COMMAND_END;
    int pos = 0;
    int length = NextToken(line, &pos);
    if (length == 0)
        return COMMAND_TEXT;
    char token[KEYWORD_TOKEN_SIZE] = { 0 };
    memcpy(token, line + pos, length < KEYWORD_TOKEN_SIZE - 1 ? length : KEYWORD_TOKEN_SIZE - 1);
    int keyword = LookupKeyword(token);
    return keyword < 0 ? COMMAND_TEXT : keyword;
}

// Reads the text lines of a section into `section`, dropping any that no longer fit.
// Returns the classification of the line that ended the section.
static int CollectSectionText(char *line, FILE *commandFile, SectionText *section)
{
    int current;
    while ((current = ReadCommandLine(line, commandFile)) == COMMAND_TEXT) {
        int length = (int)strlen(line);
        if (length < SECTION_TEXT_SIZE - section->used) {
            memcpy(section->text + section->used, line, length);
            section->used += length;
        }
    }
    return current;
}

// Skips the text lines of a section; returns the line that ended it.
static int SkipSection(char *line, FILE *commandFile)
{
    int current;
    while ((current = ReadCommandLine(line, commandFile)) == COMMAND_TEXT) {
    }
    return current;
}

// One compile: where it goes, whom it tells, what failed.
struct Compilation {
    const char *setupPath;       // null for a check
    const CompileReport *report;
    int failed;                  // texts and files not appended
};

static void ReportSetup(const Compilation *compilation, const SetupAppend *append)
{
    if (compilation->report && compilation->report->setup)
        compilation->report->setup(compilation->report->context, append);
}

// The first token of an ~ADD section's line, cut out in place; null for a blank line.
static const char *FileToken(char *line)
{
    int pos = 0;
    int length = NextToken(line, &pos);
    if (length == 0)
        return NULL;
    line[pos + length] = '\0';
    return line + pos;
}

// Passes over the rest of an ~ADD section after a failure: each file it names is counted
// and reported as skipped, and none is tried. Returns the line that ended the section.
static int SkipFiles(char *line, FILE *commandFile, Compilation *compilation)
{
    int current;
    while ((current = ReadCommandLine(line, commandFile)) == COMMAND_TEXT) {
        const char *filePath = FileToken(line);
        if (!filePath)
            continue;
        ++compilation->failed;
        if (compilation->report && compilation->report->skipped)
            compilation->report->skipped(compilation->report->context, filePath);
    }
    return current;
}

// A ~LICENSE or ~INFORMATION section: its lines become one text record of `type`.
static int CompileTextSection(Compilation *compilation, int type, char *line, FILE *commandFile)
{
    const char *setupPath = compilation->setupPath;
    SetupAppend append;
    if (BeginAppend(setupPath, &append) != 0) {
        ReportSetup(compilation, &append);
        ++compilation->failed;
        return SkipSection(line, commandFile);
    }
    static SectionText section;
    memset(&section, 0, sizeof section);
    int current = CollectSectionText(line, commandFile, &section);
    int outcome = AppendTextRecord(&append, type, section.text, section.used);
    const CompileReport *report = compilation->report;
    if (report && report->text)
        report->text(report->context, type, section.used, outcome, &append);
    if (FinishAppend(&append, outcome == 0) != 0) {
        if (outcome == 0)
            ReportSetup(compilation, &append);
        if (setupPath)
            LogOpenFailure(setupPath);
        ++compilation->failed;
    }
    return current;
}

// An ~ADD section: the first token of each line names a file to append. The first file
// that cannot be added ends the section; the files its remaining lines name are skipped.
// The setup is opened at the section's first file and closed at its end, so that the
// section's files are one append; their lines are logged as the append closes, before the
// failed file's.
static int CompileFileSection(Compilation *compilation, char *line, FILE *commandFile)
{
    const char *setupPath = compilation->setupPath;
    const CompileReport *report = compilation->report;
    SetupAppend append;
    int begun = 0;
    int outcome = 0;
    char failedFile[COMMAND_LINE_SIZE] = "";
    int current;
    while ((current = ReadCommandLine(line, commandFile)) == COMMAND_TEXT) {
        const char *filePath = FileToken(line);
        if (!filePath)
            continue;
        if (!begun && BeginAppend(setupPath, &append) != 0) {
            // Every file of the section is skipped, this one included.
            ReportSetup(compilation, &append);
            ++compilation->failed;
            if (report && report->skipped)
                report->skipped(report->context, filePath);
            return SkipFiles(line, commandFile, compilation);
        }
        begun = 1;
        outcome = AddFileRecord(&append, filePath);
        if (report && report->file)
            report->file(report->context, filePath, outcome, &append);
        if (outcome != 0) {
            strcpy(failedFile, filePath);
            ++compilation->failed;
            current = SkipFiles(line, commandFile, compilation);
            break;
        }
    }
    if (begun) {
        int written = append.added.count > 0;
        // A setup that could not be closed with the records keeps none of them.
        if (FinishAppend(&append, written) != 0 && written) {
            ReportSetup(compilation, &append);
            LogOpenFailure(setupPath);
            ++compilation->failed;
        }
    }
    if (failedFile[0])
        LogFileFailure(setupPath, failedFile, outcome);
    return current;
}

int CompileCommandFile(const char *setupPath, const char *commandPath)
{
    int failedRecords;
    return CompileCommandFileCounted(setupPath, commandPath, &failedRecords);
}

int CompileCommandFileCounted(const char *setupPath, const char *commandPath, int *failedRecords)
{
    return CompileCommandFileReported(setupPath, commandPath, NULL, failedRecords);
}

int CompileCommandFileReported(const char *setupPath, const char *commandPath, const CompileReport *report,
                               int *failedRecords)
{
    *failedRecords = 0;
    // Read as bytes; ReadTextChar applies the text-mode rules itself.
    FILE *commandFile = fopen(commandPath, "rb");
    if (!commandFile)
        return -1;
    Compilation compilation = { setupPath, report, 0 };
    static char line[COMMAND_LINE_SIZE];
    int current = ReadCommandLine(line, commandFile);
    while (current != COMMAND_END) {
        if (current == SECTION_LICENSE || current == SECTION_INFORMATION)
            current = CompileTextSection(&compilation, current, line, commandFile);
        else if (current == SECTION_ADD)
            current = CompileFileSection(&compilation, line, commandFile);
        else
            current = ReadCommandLine(line, commandFile);
    }
    // A folder opens as a file on some systems and only its reads fail.
    int unread = ferror(commandFile);
    fclose(commandFile);
    *failedRecords = compilation.failed;
    return unread ? -1 : 0;
}
