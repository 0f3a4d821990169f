/* web_entry.cpp: what the page asks of the core beyond the native tool's commands, which it
   runs as they are (main.cpp): the texts of a setup, which file records a later one of the
   same name replaces, the banner and lines the installer shows, the builder's "Add File",
   and the command file's rules for what the page writes into one: whether picked files can
   be named in it, whether a typed text would read as text, how long a text may be, which
   lines are wider than the installer shows, and which named files are not there. Output
   goes to standard output, one entry a line, as the tool prints; engine.js collects it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "builder/builder_button.h"
#include "builder/command_file.h"
#include "builder/text_area.h"
#include "cli/cli.h"
#include "payload/branding.h"
#include "payload/record_text.h"
#include "payload/record_writer.h"
#include "text/message_log.h"
#include "text/tokens.h"

extern "C" {
int WebPrintTexts(const char *setupPath);
int WebAddFile(const char *setupPath, const char *filePath);
int WebFindKeywordLine(const char *text);
int WebPrintReplacements(const char *setupPath);
int WebCheckFileNames(const char *names);
int WebTextLimit(void);
int WebPrintBranding(const char *setupPath, const char *bannerPath);
int WebPrintLongLines(const char *setupPath);
int WebPrintMissingFiles(const char *commandPath);
int WebCheckBanner(const char *bitmapPath);
}

// 1 when two stored names name one file: a later record of it replaces the earlier one, in
// an install as in `extract`, which compares them so too.
static int SameStoredName(const char *a, const char *b)
{
    return strncmp(a, b, RECORD_NAME_SIZE) == 0;
}

// The text of a record as the installer shows it (up to a NUL), with its line ends as
// stored; null when it would not be shown at all. From malloc.
static char *LoadStoredText(const SetupPayload *payload, long long offset, const SetupRecordHeader *header)
{
    int length;
    return LoadShownRecordText(payload, offset, header, &length);
}

struct TextListing {
    const SetupPayload *payload;
    int records;
    int texts;
};

// One JSON object per text record: its number, type, and the text as the installer shows
// it (up to a NUL, line ends as stored), or null when it would not be shown at all.
static int PrintText(void *context, long long offset, const SetupRecordHeader *header)
{
    TextListing *listing = (TextListing *)context;
    ++listing->records;
    if (header->type != REC_LICENSE && header->type != REC_INFORMATION)
        return 0;
    char typeWords[TYPE_WORDS_SIZE];
    DescribeRecordType(header->type, typeWords);
    printf("%s{\"record\": %d, \"type_name\": \"%s\", \"text\": ", listing->texts++ ? ", " : "",
           listing->records, typeWords);
    char *text = LoadStoredText(listing->payload, offset, header);
    if (text) {
        WriteJsonString(stdout, text);
    } else {
        printf("null");
    }
    free(text);
    printf("}");
    return 0;
}

// Prints {"texts": [...]} for the setup's licence and information records, in order.
// 0, or -1 when the setup cannot be read.
int WebPrintTexts(const char *setupPath)
{
    OpenedSetup setup;
    if (OpenSetup(setupPath, &setup) != 0)
        return -1;
    TextListing listing = { &setup.payload, 0, 0 };
    printf("{\"texts\": [");
    long long walkEnd;
    VisitPayload(&setup.payload, PrintText, &listing, &walkEnd);
    printf("]}\n");
    fflush(stdout);
    CloseSetup(&setup);
    return 0;
}

static void PrintLogEntry(void *, const char *text)
{
    printf("%s\n", text);
}

// The builder's "Add File": appends one file, its log entries printed as logged, and on
// failure the builder's message on standard error. 0 or -1.
int WebAddFile(const char *setupPath, const char *filePath)
{
    SetMessageSink(PrintLogEntry, NULL);
    int added = AppendFileRecord(setupPath, filePath);
    SetMessageSink(NULL, NULL);
    if (added != 0)
        fprintf(stderr, "%s\n", ADD_FILE_FAILED);
    fflush(stdout);
    fflush(stderr);
    return added;
}

// The number (from 1) of the first line of `text`, as the command-file compiler reads lines,
// that it would take for a keyword line, with that line's keyword printed; 0 when every line
// is a text line; -1 when the text cannot be read. The page puts typed texts into a command
// file, where such a line would end the text and start a section of its own.
int WebFindKeywordLine(const char *text)
{
    if (text[0] == '\0')
        return 0;
    FILE *lines = fmemopen((void *)text, strlen(text), "r");
    static CommandReader reader;
    if (!lines || OpenCommandStream(lines, &reader) != 0)
        return -1;
    int number = 0, found = 0, kind;
    while (!found && (kind = ReadCommandLine(&reader)) != COMMAND_END) {
        ++number;
        if (kind != COMMAND_TEXT) {
            int start = 0;
            int length = NextToken(reader.line, &start);
            printf("%.*s\n", length, reader.line + start);
            found = number;
        }
    }
    CloseCommandReader(&reader);
    fflush(stdout);
    return found;
}

struct NameListing {
    char (*names)[RECORD_NAME_SIZE];  // of each record; all zero for a record that is no file
    int records;
    int room;
};

static int NoteName(void *context, long long offset, const SetupRecordHeader *header)
{
    (void)offset;
    NameListing *listing = (NameListing *)context;
    if (listing->records == listing->room) {
        int room = listing->room ? listing->room * 2 : 64;
        void *grown = realloc(listing->names, (size_t)room * RECORD_NAME_SIZE);
        if (!grown)
            return -1;
        listing->names = (char (*)[RECORD_NAME_SIZE])grown;
        listing->room = room;
    }
    char *name = listing->names[listing->records++];
    memset(name, 0, RECORD_NAME_SIZE);
    if (header->type == REC_FILE)
        memcpy(name, header->name, RECORD_NAME_SIZE);
    return 0;
}

// Prints {"replaced_by": [...]}: for each record the walk reaches, in order, the number (from
// 1) of the last later file record of the same name when it is a file that one replaces,
// else null. 0, or -1 when the setup cannot be read or there is no memory.
int WebPrintReplacements(const char *setupPath)
{
    OpenedSetup setup;
    if (OpenSetup(setupPath, &setup) != 0)
        return -1;
    NameListing listing = { NULL, 0, 0 };
    long long walkEnd;
    int walked = VisitPayload(&setup.payload, NoteName, &listing, &walkEnd);
    CloseSetup(&setup);
    if (walked == WALK_STOPPED) {
        free(listing.names);
        return -1;
    }
    printf("{\"replaced_by\": [");
    for (int i = 0; i < listing.records; ++i) {
        int by = 0;
        if (listing.names[i][0])
            for (int j = i + 1; j < listing.records; ++j)
                if (SameStoredName(listing.names[i], listing.names[j]))
                    by = j + 1;
        if (by)
            printf("%s%d", i ? ", " : "", by);
        else
            printf("%snull", i ? ", " : "");
    }
    printf("]}\n");
    fflush(stdout);
    free(listing.names);
    return 0;
}

// Whether the picked files, their names separated by '/' (which no picked file's name
// holds), can be named in one command file's ~ADD lines: 0 when they can; else 1 when a name
// is not one word as the compiler reads a line, 2 when a name comes twice, that one's number
// (from 0) printed.
int WebCheckFileNames(const char *names)
{
    char *copy = strdup(names);
    int count = 1;
    for (const char *p = names; *p; ++p)
        count += *p == '/';
    const char **each = (const char **)malloc((size_t)count * sizeof *each);
    if (!copy || !each) {
        free(copy);
        free(each);
        return -1;
    }
    each[0] = copy;
    for (int i = 1; i < count; ++i) {
        char *separator = strchr((char *)each[i - 1], '/');
        *separator = '\0';
        each[i] = separator + 1;
    }
    int problem = 0, at = 0;
    for (int i = 0; i < count && !problem; ++i) {
        int start = 0;
        int length = NextToken(each[i], &start);
        if (start != 0 || each[i][length] != '\0')
            problem = 1;
        for (int j = 0; j < i && !problem; ++j)
            if (SameStoredName(each[j], each[i]))
                problem = 2;
        at = i;
    }
    if (problem)
        printf("%d\n", at);
    fflush(stdout);
    free(each);
    free(copy);
    return problem;
}

// The most bytes a licence or information text holds.
int WebTextLimit(void)
{
    return SECTION_TEXT_SIZE - 1;
}

struct FirstBrandingRecord {
    int records;
    int first;   // the number (from 1) of the first REC_BRANDING record, or 0
};

static int NoteFirstBranding(void *context, long long offset, const SetupRecordHeader *header)
{
    (void)offset;
    FirstBrandingRecord *found = (FirstBrandingRecord *)context;
    ++found->records;
    if (header->type == REC_BRANDING && !found->first)
        found->first = found->records;
    return 0;
}

// Writes the banner's pixels (as the record holds them: bottom row first, each pixel blue,
// green, red, rows padded) to `path` as a browser's image data takes them: top row first,
// each pixel red, green, blue and an opaque alpha. 1, or -1 when the file cannot be written.
static int WriteBannerPicture(const unsigned char *banner, const char *path)
{
    static unsigned char picture[BANNER_WIDTH * BANNER_HEIGHT * 4];
    unsigned char *to = picture;
    for (int row = BANNER_HEIGHT - 1; row >= 0; --row)
        for (int column = 0; column < BANNER_WIDTH; ++column) {
            const unsigned char *pixel = banner + row * BANNER_ROW_SIZE + column * 3;
            *to++ = pixel[2];
            *to++ = pixel[1];
            *to++ = pixel[0];
            *to++ = 0xFF;
        }
    FILE *file = fopen(path, "wb");
    int written = file && fwrite(picture, 1, sizeof picture, file) == sizeof picture;
    if (file && fclose(file) != 0)
        written = 0;
    return written ? 1 : -1;
}

// Prints {"record": N, "used": ..., "notice": ..., "web": ..., "banner": ..., "width": ...,
// "height": ...}: the number (from 1) of the branding record the installer looks at (null
// when there is none; every later one it passes over), whether it shows that one's parts,
// the notice and web lines it then shows in place of its own (null without the lines), and
// whether it shows that record's banner, whose picture (width x height pixels) is then
// written to `bannerPath` (WriteBannerPicture). 0, or -1 when the setup cannot be read or
// the picture cannot be written.
int WebPrintBranding(const char *setupPath, const char *bannerPath)
{
    OpenedSetup setup;
    if (OpenSetup(setupPath, &setup) != 0)
        return -1;
    FirstBrandingRecord found = { 0, 0 };
    long long walkEnd;
    VisitPayload(&setup.payload, NoteFirstBranding, &found, &walkEnd);
    Branding branding;
    int used = found.first && LoadBranding(&setup.payload, &branding) == 0;
    CloseSetup(&setup);
    int written = 0;
    if (used && (branding.parts & BRANDING_BANNER))
        written = WriteBannerPicture(branding.banner, bannerPath);
    if (found.first)
        printf("{\"record\": %d, \"used\": %s, \"notice\": ", found.first, used ? "true" : "false");
    else
        printf("{\"record\": null, \"used\": false, \"notice\": ");
    int lines = used && (branding.parts & BRANDING_LINES);
    if (lines)
        WriteJsonString(stdout, branding.notice);
    else
        printf("null");
    printf(", \"web\": ");
    if (lines)
        WriteJsonString(stdout, branding.web);
    else
        printf("null");
    printf(", \"banner\": %s, \"width\": %d, \"height\": %d}\n", written == 1 ? "true" : "false",
           (int)BANNER_WIDTH, (int)BANNER_HEIGHT);
    fflush(stdout);
    if (used)
        FreeBranding(&branding);
    return written < 0 ? -1 : 0;
}

struct LongLines {
    const SetupPayload *payload;
};

static int WarnOfLongLines(void *context, long long offset, const SetupRecordHeader *header)
{
    LongLines *setup = (LongLines *)context;
    if (header->type != REC_LICENSE && header->type != REC_INFORMATION)
        return 0;
    char *text = LoadStoredText(setup->payload, offset, header);
    if (text)
        LogLongLines(header->type, text, (int)strlen(text));
    free(text);
    return 0;
}

// Prints, for each licence and information text of the setup as the installer shows it, the
// warning on lines wider than its text area, as a compile logs it. 0, or -1 when the setup
// cannot be read.
int WebPrintLongLines(const char *setupPath)
{
    OpenedSetup setup;
    if (OpenSetup(setupPath, &setup) != 0)
        return -1;
    LongLines lines = { &setup.payload };
    SetMessageSink(PrintLogEntry, NULL);
    long long walkEnd;
    VisitPayload(&setup.payload, WarnOfLongLines, &lines, &walkEnd);
    SetMessageSink(NULL, NULL);
    ClearMessageLog();
    CloseSetup(&setup);
    fflush(stdout);
    return 0;
}

static void IgnoreLogEntry(void *, const char *text)
{
    (void)text;
}

// Prints `filePath` when there is no file of that name to open at all.
static void PrintIfMissing(const char *filePath)
{
    FILE *file = fopen(filePath, "rb");
    if (file)
        fclose(file);
    else
        printf("%s\n", filePath);
}

static void NoteFailedFile(void *context, const char *filePath, int spelling, int outcome, const SetupAppend *append)
{
    (void)context;
    (void)spelling;
    (void)append;
    if (outcome != 0)
        PrintIfMissing(filePath);
}

// A file the compile skipped after a failure in its section may be missing too.
static void NoteSkippedFile(void *context, const char *filePath, const SetupAppend *unwritable)
{
    (void)context;
    (void)unwritable;
    PrintIfMissing(filePath);
}

// Prints each bitmap a ~BANNER line of the command file names that is not there. 0, or -1
// when the command file cannot be read.
static int PrintMissingBanners(const char *commandPath)
{
    static CommandReader reader;
    if (OpenCommandReader(commandPath, &reader) != 0)
        return -1;
    const int bannerLine = LookupKeyword("~BANNER");
    int kind;
    while ((kind = ReadCommandLine(&reader)) != COMMAND_END) {
        const char *path = kind == bannerLine ? BannerPath(&reader) : NULL;
        if (path)
            PrintIfMissing(path);
    }
    CloseCommandReader(&reader);
    return 0;
}

// Prints, one a line, each file that the command file's ~ADD and ~BANNER lines name, read as
// a compile reads them from the current folder, and that is not there: a check of the
// command file, nothing written and nothing logged. 0, or -1 when the command file cannot
// be read.
int WebPrintMissingFiles(const char *commandPath)
{
    CompileReport report = { NULL, NULL, NULL, NoteFailedFile, NoteSkippedFile, NULL, NULL };
    SetMessageSink(IgnoreLogEntry, NULL);
    int failed;
    int read = CompileCommandFileReported(NULL, commandPath, &report, &failed);
    SetMessageSink(NULL, NULL);
    ClearMessageLog();
    if (read == 0)
        read = PrintMissingBanners(commandPath);
    fflush(stdout);
    return read;
}

// Whether the bitmap file at `bitmapPath` is one a compile takes for a banner: 0 when it is,
// -2 or -3 (another size) when it is not, -1 when it cannot be read.
int WebCheckBanner(const char *bitmapPath)
{
    static unsigned char banner[BANNER_PIXELS_SIZE];
    BitmapSize size;
    return ReadBannerBitmap(bitmapPath, PATH_UTF8, banner, &size);
}
