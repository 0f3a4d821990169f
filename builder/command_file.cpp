/* command_file.cpp: compiles a command file (licence, information texts, files to add)
   into records appended to a setup. The record bytes are record_writer.cpp's business. */
#include "builder/command_file.h"

#include <stdlib.h>
#include <string.h>

#include "payload/branding.h"
#include "payload/record_writer.h"
#include "payload/setup_title.h"
#include "text/message_log.h"
#include "text/tokens.h"

// A keyword, the section its line starts and the type of record the section is written as.
struct KeywordRow {
    const char *keyword;
    int section;     // CommandSection
    int recordType;  // REC_*
};

static const KeywordRow keywordTable[] = {
    { "~LICENSE", SECTION_LICENSE, REC_LICENSE }, { "~INFORMATION", SECTION_INFORMATION, REC_INFORMATION },
    { "~AGREE", SECTION_AGREE, REC_AGREE },       { "~ADD", SECTION_ADD, REC_FILE },
    { "~BANNER", SECTION_BANNER, REC_BRANDING },  { "~NOTICE", SECTION_NOTICE, REC_BRANDING },
    { "~TITLE", SECTION_TITLE, REC_TITLE },
};

enum { KEYWORD_TOKEN_SIZE = 100 };

// The ~BANNER and ~NOTICE sections of a command file, written as one record at its end.
struct BrandingDraft {
    Branding branding;
    int refused;   // a banner was refused: no record is written
    int replaced;  // a stored ~NOTICE line holds a character stored as '?'
};
// The ~TITLE line of a command file, written as one record at its end.
struct TitleDraft {
    char title[TITLE_SIZE];  // empty when refused
    int given;
    int replaced;  // the title holds a character stored as '?'
};
struct SectionText {
    char text[SECTION_TEXT_SIZE];
    int used;
    int replaced;  // a kept line held a character stored as '?'
};

static const char REPLACED_CHARACTERS[] =
    " text: characters with no Windows-1252 spelling were stored as '?'.";

int LookupKeyword(const char *token)
{
    for (const KeywordRow &row : keywordTable)
        if (strcmp(token, row.keyword) == 0)
            return row.section;
    return -1;
}

// The row of a section, for its value (LookupKeyword's); null for none.
static const KeywordRow *SectionRow(int section)
{
    for (const KeywordRow &row : keywordTable)
        if (row.section == section)
            return &row;
    return NULL;
}

int ReadCommandLine(CommandReader *reader)
{
    if (ReadCommandText(reader) != 0)
        return COMMAND_END;
    const char *line = reader->line;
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
static int CollectSectionText(CommandReader *reader, SectionText *section)
{
    int current;
    while ((current = ReadCommandLine(reader)) == COMMAND_TEXT) {
        int length = (int)strlen(reader->line);
        if (length < SECTION_TEXT_SIZE - section->used) {
            memcpy(section->text + section->used, reader->line, length);
            section->used += length;
            // Past a NUL nothing is stored, nor said of.
            section->replaced |= reader->firstReplaced < length;
        }
    }
    return current;
}

// Skips the text lines of a section; returns the line that ended it.
static int SkipSection(CommandReader *reader)
{
    int current;
    while ((current = ReadCommandLine(reader)) == COMMAND_TEXT) {
    }
    return current;
}

// Says once for the text a section stored that some of its characters became '?'.
static void LogReplacedCharacters(const KeywordRow *row)
{
    LogNamed("", row->keyword, REPLACED_CHARACTERS);
}

const char *KeywordOf(int value)
{
    const KeywordRow *row = SectionRow(value);
    return row ? row->keyword : NULL;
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

// The first token of a line, cut out in place; null for a blank line.
static const char *FileToken(char *line)
{
    int pos = 0;
    int length = NextToken(line, &pos);
    if (length == 0)
        return NULL;
    line[pos + length] = '\0';
    return line + pos;
}

// Counts a file of an ~ADD section that is not tried and tells the report: skipped after
// the file that ended the section, or with the setup that could not be opened.
static void PassOverFile(Compilation *compilation, const char *filePath, const SetupAppend *unwritable)
{
    ++compilation->failed;
    if (compilation->report && compilation->report->skipped)
        compilation->report->skipped(compilation->report->context, filePath, unwritable);
}

// Passes over the rest of an ~ADD section after a failure, none of its files tried (see
// PassOverFile). Returns the line that ended the section.
static int SkipFiles(CommandReader *reader, Compilation *compilation, const SetupAppend *unwritable)
{
    int current;
    while ((current = ReadCommandLine(reader)) == COMMAND_TEXT) {
        const char *filePath = FileToken(reader->source);
        if (filePath)
            PassOverFile(compilation, filePath, unwritable);
    }
    return current;
}

// Closes the append of one text or branding record whose writing gave `outcome` (kept only
// when that is 0). 0 when the append closed; -1 when it could not be, so the setup keeps
// none of the record, with the failure reported and counted.
static int FinishRecordAppend(Compilation *compilation, SetupAppend *append, int outcome)
{
    if (FinishAppend(append, outcome == 0) == 0)
        return 0;
    if (outcome == 0)
        ReportSetup(compilation, append);
    if (compilation->setupPath)
        LogOpenFailure(compilation->setupPath);
    ++compilation->failed;
    return -1;
}

// A ~LICENSE or ~INFORMATION section: its lines become one text record of the row's type.
static int CompileTextSection(Compilation *compilation, const KeywordRow *row, CommandReader *reader)
{
    int type = row->recordType;
    const char *setupPath = compilation->setupPath;
    SetupAppend append;
    if (BeginAppend(setupPath, &append) != 0) {
        ReportSetup(compilation, &append);
        ++compilation->failed;
        return SkipSection(reader);
    }
    // Static: a frame larger than a page would need a stack probe on Windows.
    static SectionText section;
    memset(&section, 0, sizeof section);
    int current = CollectSectionText(reader, &section);
    int outcome = AppendTextRecord(&append, type, section.text, section.used);
    const CompileReport *report = compilation->report;
    if (report && report->text)
        report->text(report->context, type, section.used, outcome, &append);
    if (FinishRecordAppend(compilation, &append, outcome) == 0 && section.replaced) {
        LogReplacedCharacters(row);
    }
    return current;
}

// An ~ADD section: the first token of each line names a file to append, as the command file
// spells it (a UTF-8 file's paths are UTF-8, whatever the ANSI code page). The first file
// that cannot be added ends the section; the files its remaining lines name are skipped.
// The setup is opened at the section's first file and closed at its end, so that the
// section's files are one append; their lines are logged as the append closes, before the
// failed file's.
static int CompileFileSection(Compilation *compilation, CommandReader *reader)
{
    const char *setupPath = compilation->setupPath;
    const CompileReport *report = compilation->report;
    SetupAppend append;
    int begun = 0;
    int outcome = 0;
    char failedFile[COMMAND_SOURCE_SIZE] = "";
    int current;
    int spelling = reader->utf8 ? PATH_UTF8 : PATH_WINDOWS1252;
    while ((current = ReadCommandLine(reader)) == COMMAND_TEXT) {
        // One character of the line is one of its source, and whitespace is ASCII in both:
        // the two first tokens are one path, spelt for the log and for the file system.
        const char *shownPath = FileToken(reader->line);
        const char *filePath = FileToken(reader->source);
        if (!filePath)
            continue;
        if (!begun && BeginAppend(setupPath, &append) != 0) {
            // Every file of the section fails with the setup, this one included.
            ReportSetup(compilation, &append);
            PassOverFile(compilation, filePath, &append);
            return SkipFiles(reader, compilation, &append);
        }
        begun = 1;
        outcome = AddFileRecord(&append, filePath, spelling);
        if (report && report->file)
            report->file(report->context, filePath, spelling, outcome, &append);
        if (outcome != 0) {
            strcpy(failedFile, spelling == PATH_UTF8 && !HostLogsUtf8() ? shownPath : filePath);
            ++compilation->failed;
            current = SkipFiles(reader, compilation, NULL);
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

// The second token of a line (the one after its keyword), cut out in place; null for none.
static const char *SecondToken(char *line)
{
    int pos = 0;
    pos += NextToken(line, &pos);
    return FileToken(line + pos);
}

const char *BannerPath(CommandReader *reader)
{
    return SecondToken(reader->source);
}

// Writes `value` (0 or more) in decimal at `text`; the end of the digits.
static char *PutDecimal(char *text, int value)
{
    char digits[12];
    int count = 0;
    do
        digits[count++] = (char)('0' + value % 10);
    while ((value /= 10) > 0);
    while (count > 0)
        *text++ = digits[--count];
    return text;
}

// "Banner refused: small.bmp is 320 x 50 pixels, not 325 x 51."
static void LogWrongBannerSize(const char *path, const BitmapSize *size)
{
    char after[64];
    char *end = PutDecimal(after + 4, size->width);
    memcpy(after, " is ", 4);
    memcpy(end, " x ", 3);
    end = PutDecimal(end + 3, size->height);
    strcpy(end, " pixels, not 325 x 51.");
    LogNamed("Banner refused: ", path, after);
}

// "~BANNER picture.bmp": the bitmap named on the keyword line is read now, opened as the
// command file spells it, as ~ADD opens its files; the section's other lines are ignored.
// A later ~BANNER replaces it.
static int CompileBannerSection(Compilation *compilation, CommandReader *reader, BrandingDraft *draft)
{
    int spelling = reader->utf8 ? PATH_UTF8 : PATH_WINDOWS1252;
    const char *shownPath = SecondToken(reader->line);
    const char *path = SecondToken(reader->source);
    const char *loggedPath = spelling == PATH_UTF8 && !HostLogsUtf8() ? shownPath : path;
    Branding *branding = &draft->branding;
    if (!branding->banner)
        branding->banner = (unsigned char *)malloc(BANNER_PIXELS_SIZE);
    BitmapSize size;
    int read = !path || !branding->banner ? -1 : ReadBannerBitmap(path, spelling, branding->banner, &size);
    const CompileReport *report = compilation->report;
    if (read != 0 && report && report->banner)
        report->banner(report->context, path, read, HostLastError(), &size);
    if (!path)
        LogMessage("~BANNER needs the name of a bitmap file on its line.");
    else if (read == -1)
        LogOpenFailure(loggedPath);
    else if (read == -3)
        LogWrongBannerSize(loggedPath, &size);
    else if (read == -2)
        LogNamed("Banner refused: ", loggedPath, " is not a bitmap of 325 x 51 pixels in 24-bit or 32-bit colour.");
    if (read == 0)
        branding->parts |= BRANDING_BANNER;
    else
        draft->refused = 1;
    return SkipSection(reader);
}

// ~NOTICE: its first two lines, without their line feeds, are the notice line and the web
// line (cut to 255 characters); further lines are ignored.
static int CompileNoticeSection(CommandReader *reader, BrandingDraft *draft)
{
    Branding *branding = &draft->branding;
    const char *line = reader->line;
    char *const lines[] = { branding->notice, branding->web };
    memset(branding->notice, 0, sizeof branding->notice);
    memset(branding->web, 0, sizeof branding->web);
    branding->parts |= BRANDING_LINES;
    draft->replaced = 0;  // said only of the lines that stay
    int taken = 0;
    int current;
    while ((current = ReadCommandLine(reader)) == COMMAND_TEXT) {
        if (taken < 2) {
            int length = (int)strcspn(line, "\n");
            if (length > BRANDING_LINE_SIZE - 1)
                length = BRANDING_LINE_SIZE - 1;
            memcpy(lines[taken], line, (size_t)length);
            draft->replaced |= reader->firstReplaced < length;
        }
        ++taken;
    }
    return current;
}

// Writes the command file's banner and lines as the setup's one REC_BRANDING record.
static void WriteBranding(Compilation *compilation, const BrandingDraft *draft)
{
    if (draft->refused) {
        ++compilation->failed;
        return;
    }
    const char *setupPath = compilation->setupPath;
    SetupAppend append;
    if (BeginAppend(setupPath, &append) != 0) {
        ReportSetup(compilation, &append);
        ++compilation->failed;
        return;
    }
    SetupPayload payload;
    // The installer shows the first one: a second could never be seen. A check writes to
    // no file and has none to look in.
    if (append.file && OpenPayload(append.file, &payload) == 0 && HasBrandingRecord(&payload)) {
        FinishAppend(&append, 0);
        LogMessage("The setup has a banner and lines already; a setup holds one set.");
        ++compilation->failed;
        return;
    }
    // The walk moved the file on; the record goes where the append left off.
    int outcome = append.file && HostSeek(append.file, append.recordsEnd) != 0
                      ? -1 : AppendBrandingRecord(&append, &draft->branding);
    const CompileReport *report = compilation->report;
    if (report && report->text)
        report->text(report->context, REC_BRANDING, (int)(append.recordsEnd - append.recordsStart) - RECORD_HEADER_SIZE,
                     outcome, &append);
    if (FinishRecordAppend(compilation, &append, outcome) == 0 && draft->replaced) {
        LogReplacedCharacters(SectionRow(SECTION_NOTICE));
    }
}

// "~TITLE Hello World 2.1": the rest of the keyword line, without the blanks around it, is
// the setup's title; the section's other lines are ignored. A later ~TITLE replaces it.
static int CompileTitleSection(Compilation *compilation, CommandReader *reader, TitleDraft *draft)
{
    const char *line = reader->line;
    int pos = 0;
    pos += NextToken(line, &pos);
    int length = (int)strcspn(line + pos, "\n");
    while (length > 0 && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos, --length;
    while (length > 0 && (line[pos + length - 1] == ' ' || line[pos + length - 1] == '\t' ||
                          line[pos + length - 1] == '\r'))
        --length;
    memset(draft, 0, sizeof *draft);
    draft->given = 1;
    int use = JudgeTitleText(line + pos, length);
    const CompileReport *report = compilation->report;
    if (use != TITLE_USED && report && report->title)
        report->title(report->context, use);
    if (length == 0)
        LogMessage("~TITLE needs the setup's title on its line.");
    else if (use != TITLE_USED)
        LogMessage("Title refused: a title is 1 to 255 characters on one line.");
    else
        memcpy(draft->title, line + pos, (size_t)length);
    draft->replaced = draft->title[0] && reader->firstReplaced < pos + length;
    return SkipSection(reader);
}

// Writes the command file's title as the setup's one REC_TITLE record.
static void WriteTitle(Compilation *compilation, const TitleDraft *draft)
{
    if (!draft->title[0]) {
        ++compilation->failed;
        return;
    }
    SetupAppend append;
    if (BeginAppend(compilation->setupPath, &append) != 0) {
        ReportSetup(compilation, &append);
        ++compilation->failed;
        return;
    }
    SetupPayload payload;
    // The installer shows the first one: a second could never be seen.
    if (append.file && OpenPayload(append.file, &payload) == 0 && HasTitleRecord(&payload)) {
        FinishAppend(&append, 0);
        LogMessage("The setup has a title already; a setup holds one title.");
        ++compilation->failed;
        return;
    }
    int outcome = append.file && HostSeek(append.file, append.recordsEnd) != 0 ? -1 : AppendTitleRecord(&append, draft->title);
    const CompileReport *report = compilation->report;
    if (report && report->text)
        report->text(report->context, REC_TITLE, (int)strlen(draft->title), outcome, &append);
    if (FinishRecordAppend(compilation, &append, outcome) == 0 && draft->replaced) {
        LogReplacedCharacters(SectionRow(SECTION_TITLE));
    }
}

int CompileCommandFile(const char *setupPath, const char *commandPath)
{
    int failedRecords;
    return CompileCommandFileReported(setupPath, commandPath, NULL, &failedRecords);
}

int CompileCommandFileReported(const char *setupPath, const char *commandPath, const CompileReport *report,
                               int *failedRecords)
{
    // Read as bytes; the reader applies the text-mode rules itself.
    return CompileCommandStream(setupPath, fopen(commandPath, "rb"), report, failedRecords);
}

// A null `file` (one that could not be opened) fails as one that cannot be read.
int CompileCommandStream(const char *setupPath, FILE *file, const CompileReport *report, int *failedRecords)
{
    *failedRecords = 0;
    CommandReader commandReader;
    CommandReader *reader = &commandReader;
    if (!file || OpenCommandStream(file, reader) != 0)
        return -1;
    Compilation compilation = { setupPath, report, 0 };
    BrandingDraft draft;
    memset(&draft, 0, sizeof draft);
    TitleDraft title;
    memset(&title, 0, sizeof title);
    int current = ReadCommandLine(reader);
    while (current != COMMAND_END) {
        if (current == SECTION_LICENSE || current == SECTION_INFORMATION)
            current = CompileTextSection(&compilation, SectionRow(current), reader);
        else if (current == SECTION_ADD)
            current = CompileFileSection(&compilation, reader);
        else if (current == SECTION_BANNER)
            current = CompileBannerSection(&compilation, reader, &draft);
        else if (current == SECTION_NOTICE)
            current = CompileNoticeSection(reader, &draft);
        else if (current == SECTION_TITLE)
            current = CompileTitleSection(&compilation, reader, &title);
        else
            current = ReadCommandLine(reader);
    }
    // A folder opens as a file on some systems and only its reads fail.
    int unread = ferror(reader->file);
    CloseCommandReader(reader);
    if (draft.branding.parts != 0 || draft.refused)
        WriteBranding(&compilation, &draft);
    if (title.given)
        WriteTitle(&compilation, &title);
    FreeBranding(&draft.branding);
    *failedRecords = compilation.failed;
    return unread ? -1 : 0;
}
