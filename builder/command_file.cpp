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

// A ~LICENSE or ~INFORMATION section: its lines become one text record of `type`.
// *failed counts a record that could not be appended.
static int CompileTextSection(const char *setupPath, int type, char *line, FILE *commandFile,
                              int *failed)
{
    SetupAppend append;
    if (BeginAppend(setupPath, &append) != 0) {
        ++*failed;
        return SkipSection(line, commandFile);
    }
    static SectionText section;
    memset(&section, 0, sizeof section);
    int current = CollectSectionText(line, commandFile, &section);
    int written = AppendTextRecord(&append, type, section.text, section.used) == 0;
    if (FinishAppend(&append, written) != 0) {
        LogOpenFailure(setupPath);
        ++*failed;
    }
    return current;
}

// An ~ADD section: the first token of each line names a file to append. The first file
// that cannot be added ends the section (counted in *failed); its remaining lines are then
// ignored. The setup is opened at the section's first file and closed at its end, so that
// the section's files are one append; their lines are logged as the append closes, before
// the failed file's.
static int CompileFileSection(const char *setupPath, char *line, FILE *commandFile, int *failed)
{
    SetupAppend append;
    int begun = 0;
    int outcome = 0;
    const char *failedFile = NULL;  // in `line`, which the loop leaves at the failed file
    int current;
    while ((current = ReadCommandLine(line, commandFile)) == COMMAND_TEXT) {
        int pos = 0;
        int length = NextToken(line, &pos);
        if (length == 0)
            continue;
        line[pos + length] = '\0';
        if (!begun && BeginAppend(setupPath, &append) != 0) {
            ++*failed;
            return current;
        }
        begun = 1;
        outcome = AddFileRecord(&append, line + pos);
        if (outcome != 0) {
            failedFile = line + pos;
            break;
        }
    }
    if (begun) {
        int written = append.added.count > 0;
        // A setup that could not be closed with the records keeps none of them.
        if (FinishAppend(&append, written) != 0 && written) {
            LogOpenFailure(setupPath);
            ++*failed;
        }
    }
    if (failedFile) {
        LogFileFailure(setupPath, failedFile, outcome);
        ++*failed;
    }
    return current;
}

int CompileCommandFile(const char *setupPath, const char *commandPath)
{
    int failedRecords;
    return CompileCommandFileCounted(setupPath, commandPath, &failedRecords);
}

int CompileCommandFileCounted(const char *setupPath, const char *commandPath, int *failedRecords)
{
    *failedRecords = 0;
    // Read as bytes; ReadTextChar applies the text-mode rules itself.
    FILE *commandFile = fopen(commandPath, "rb");
    if (!commandFile)
        return -1;
    static char line[COMMAND_LINE_SIZE];
    int current = ReadCommandLine(line, commandFile);
    while (current != COMMAND_END) {
        if (current == SECTION_LICENSE || current == SECTION_INFORMATION)
            current = CompileTextSection(setupPath, current, line, commandFile, failedRecords);
        else if (current == SECTION_ADD)
            current = CompileFileSection(setupPath, line, commandFile, failedRecords);
        else
            current = ReadCommandLine(line, commandFile);
    }
    fclose(commandFile);
    return 0;
}
