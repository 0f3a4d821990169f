/* command_warnings.cpp: the warnings on a command file that compiles and disappoints. A pass
   of its own over the file, with the compiler's reader and keywords, so that the compile's
   steps stay as the Windows program takes them. */
#include "builder/command_warnings.h"

#include <stdlib.h>
#include <string.h>

#include "builder/command_file.h"
#include "builder/text_area.h"
#include "payload/plain_file_name.h"
#include "payload/setup_format.h"
#include "text/message_log.h"
#include "text/tokens.h"

// A file an ~ADD line names, by the name its record gets, and the line that named it first.
struct NamedFile {
    char *name;
    int line;
};

struct Warnings {
    int count;
    NamedFile *files;
    int fileCount;
    int fileRoom;
    int section;                       // the CommandSection the line is in; 0 before any
    int sectionLines;                  // the text lines of a ~NOTICE section so far
    char text[SECTION_TEXT_SIZE];      // a ~LICENSE or ~INFORMATION text as it is stored
    int used;
};

static void Warn(Warnings *warnings, const char *text)
{
    LogMessage(text);
    ++warnings->count;
}

// 1 when `a` and `b` are one name to Windows, which writes the files: letters in any case.
static int SameFileName(const char *a, const char *b)
{
    while (*a && UpperAscii(*a) == UpperAscii(*b)) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The keyword `token` spells in another case than its own; null when it is none.
static const char *MiscasedKeyword(const char *token)
{
    for (int section = SECTION_LICENSE; section <= SECTION_NOTICE; ++section) {
        const char *keyword = KeywordOf(section);
        if (keyword && strcmp(token, keyword) != 0 && SameFileName(token, keyword))
            return keyword;
    }
    return NULL;
}

// The first token of `line`, copied into `token` (COMMAND_LINE_SIZE bytes); empty for none.
static void FirstToken(const char *line, char *token)
{
    int pos = 0;
    int length = NextToken(line, &pos);
    memcpy(token, line + pos, (size_t)length);
    token[length] = '\0';
}

// The text of a section the line ends, judged as the installer shows it.
static void EndText(Warnings *warnings)
{
    if (warnings->section == SECTION_LICENSE || warnings->section == SECTION_INFORMATION)
        warnings->count += LogLongLines(warnings->section == SECTION_LICENSE ? REC_LICENSE : REC_INFORMATION,
                                        warnings->text, warnings->used);
    warnings->used = 0;
    warnings->sectionLines = 0;
}

// A file name on line `number`: said when an earlier line names it too. 0; -1 out of memory.
static int NoteFile(Warnings *warnings, const char *path, int number)
{
    const char *name = FinalComponent(path);
    for (int i = 0; i < warnings->fileCount; ++i) {
        if (SameFileName(warnings->files[i].name, name)) {
            char line[2 * COMMAND_LINE_SIZE + 100] = "line ";
            AppendDecimal(line, number);
            strcat(strcat(strcat(line, ": "), name), " is added on line ");
            AppendDecimal(line, warnings->files[i].line);
            strcat(line, " already; the installer will write the later one");
            Warn(warnings, line);
            return 0;
        }
    }
    if (warnings->fileCount == warnings->fileRoom) {
        int room = warnings->fileRoom ? 2 * warnings->fileRoom : 16;
        NamedFile *files = (NamedFile *)malloc((size_t)room * sizeof *files);
        if (!files)
            return -1;
        if (warnings->fileCount)
            memcpy(files, warnings->files, (size_t)warnings->fileCount * sizeof *files);
        free(warnings->files);
        warnings->files = files;
        warnings->fileRoom = room;
    }
    size_t size = strlen(name) + 1;
    char *copy = (char *)malloc(size);
    if (!copy)
        return -1;
    memcpy(copy, name, size);
    warnings->files[warnings->fileCount].name = copy;
    warnings->files[warnings->fileCount].line = number;
    ++warnings->fileCount;
    return 0;
}

// One line (or, for a line longer than a read takes, one piece of it) as the compile reads
// it, on line `number` of the file. 0; -1 out of memory.
static int JudgeLine(Warnings *warnings, const CommandReader *reader, int kind, int number)
{
    const char *line = reader->line;
    int length = (int)strlen(line);
    if (kind != COMMAND_TEXT) {
        EndText(warnings);
        warnings->section = kind;
        return 0;
    }
    char token[COMMAND_LINE_SIZE];
    FirstToken(line, token);
    const char *keyword = MiscasedKeyword(token);
    if (keyword) {
        char text[2 * COMMAND_LINE_SIZE + 100] = "line ";
        AppendDecimal(text, number);
        strcat(strcat(strcat(strcat(strcat(text, ": \""), token), "\" is not the keyword \""), keyword),
               "\" (keywords are in capitals), so the line is read as text");
        Warn(warnings, text);
    }
    // What the compile stores of the line, as CompileTextSection and CompileNoticeSection take it.
    int stored = 0;
    int section = warnings->section;
    if (section == SECTION_LICENSE || section == SECTION_INFORMATION) {
        if (length < SECTION_TEXT_SIZE - warnings->used) {
            memcpy(warnings->text + warnings->used, line, (size_t)length);
            warnings->used += length;
            stored = length;
        }
    } else if (section == SECTION_NOTICE && warnings->sectionLines++ < 2) {
        stored = (int)strcspn(line, "\n");
    } else if (section == SECTION_ADD && token[0]) {
        if (NoteFile(warnings, token, number) != 0)
            return -1;
    }
    if (reader->firstReplaced < stored) {
        char text[100] = "line ";
        AppendDecimal(text, number);
        strcat(text, ": characters with no Windows-1252 spelling will show as '?'");
        Warn(warnings, text);
    }
    return 0;
}

FILE *LogCommandWarnings(FILE *file, int filesHeld, int *warnings)
{
    *warnings = 0;
    CommandReader reader;
    if (OpenCommandStream(file, &reader) != 0)
        return NULL;
    // Static: a text section's room is larger than a frame should be.
    static Warnings found;
    memset(&found, 0, sizeof found);
    int number = 1;
    int kind;
    int failed = 0;
    while (!failed && (kind = ReadCommandLine(&reader)) != COMMAND_END) {
        failed = JudgeLine(&found, &reader, kind, number) != 0;
        size_t length = strlen(reader.line);
        if (length > 0 && reader.line[length - 1] == '\n')
            ++number;
    }
    EndText(&found);
    if (!failed && found.fileCount + filesHeld == 0) {
        char text[100];
        strcat(strcpy(text, INSTALLS_NOTHING), ": no ~ADD section names a file");
        Warn(&found, text);
    }
    for (int i = 0; i < found.fileCount; ++i)
        free(found.files[i].name);
    free(found.files);
    FILE *again = reader.file;
    if (failed || ferror(again) || fseek(again, 0, SEEK_SET) != 0) {
        CloseCommandReader(&reader);
        return NULL;
    }
    *warnings = found.count;
    return again;
}
