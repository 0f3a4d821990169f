/* show_command.cpp: `show` prints a setup's licence and information texts in UTF-8, in the
   order of their records, as the installer would show them, and the author's banner and
   lines it would show with them. Reads only. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli/cli.h"
#include "payload/branding.h"
#include "payload/record_text.h"
#include "text/windows1252.h"

struct Showing {
    const SetupPayload *payload;
    int records;
    int licences;
    int titles;
    int problems;
    int brandingUsed;   // the installer shows a branding record's parts
};

// Writes Windows-1252 text[0..length) in UTF-8; a control character other than line feed
// and tab, or a byte Windows-1252 leaves undefined, as '?'. 1 when the text ended at a line
// feed.
static int WriteText(const char *text, int length)
{
    int atLineStart = 1;
    for (int i = 0; i < length; ++i) {
        // Unsigned, because a signed char from 0x80 up would be negative and pass the `< 0x20`
        // test as a control character.
        unsigned char byte = (unsigned char)text[i];
        char one[2] = { (char)byte, '\0' };
        // Room for the longest case: the euro sign, 0x80, becomes the three bytes E2 82 AC and a
        // NUL.
        char utf8[4];
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F ||
            Windows1252ToUtf8(one, utf8, sizeof utf8) != 0)
            strcpy(utf8, "?");
        fputs(utf8, stdout);
        atLineStart = byte == '\n';
    }
    return atLineStart;
}

// Prints a text record's data up to its first NUL, where the installer's display ends.
static void ShowTextData(const char *text)
{
    int shown = (int)strlen(text);
    if (shown > 0 && !WriteText(text, shown))
        fputc('\n', stdout);
}

// Prints the branding record's notice lines and whether it holds a banner, as the installer
// takes them; one the installer passes over is said to be, and the first such is a problem.
static void ShowBranding(Showing *showing, long long offset, const SetupRecordHeader *header, int index)
{
    char reason[BRANDING_REASON_SIZE];
    Branding branding;
    int use = DescribeBrandingUse(showing->payload, offset, header, reason, sizeof reason);
    if (use == BRANDING_USED && LoadBranding(showing->payload, &branding) != 0) {
        use = -1;
        snprintf(reason, sizeof reason, "it could not be read");
    }
    if (use != BRANDING_USED) {
        printf("--- banner and lines (record %d, %d bytes): %s; the installer passes over it ---\n", index,
               (int)header->length, reason);
        showing->problems += use != BRANDING_NOT_FIRST;
        return;
    }
    showing->brandingUsed = 1;
    printf("--- banner and lines (record %d, %d bytes) ---\n", index, (int)header->length);
    if (branding.parts & BRANDING_LINES) {
        fputs("notice line: ", stdout);
        WriteText(branding.notice, (int)strlen(branding.notice));
        fputs("\nweb line: ", stdout);
        WriteText(branding.web, (int)strlen(branding.web));
        fputc('\n', stdout);
    } else {
        fputs("notice and web line: the program's own\n", stdout);
    }
    if (branding.parts & BRANDING_BANNER)
        printf("banner: the author's, %d x %d pixels (extract --banner FILE writes it)\n", (int)BANNER_WIDTH,
               (int)BANNER_HEIGHT);
    else
        fputs("banner: the program's own\n", stdout);
    FreeBranding(&branding);
}

static int ShowRecord(void *context, long long offset, const SetupRecordHeader *header)
{
    Showing *showing = (Showing *)context;
    int index = ++showing->records;
    if (header->type == REC_BRANDING)
        ShowBranding(showing, offset, header, index);
    if (header->type != REC_LICENSE && header->type != REC_INFORMATION && header->type != REC_TITLE)
        return 0;
    char typeWords[TYPE_WORDS_SIZE];
    DescribeRecordType(header->type, typeWords);
    const char *note = "";
    if (header->type == REC_LICENSE && ++showing->licences > 1)
        note = "; the installer shows the first licence only";
    if (header->type == REC_TITLE && ++showing->titles > 1)
        note = "; the installer shows the first title only";
    char *text;
    int length;
    int data = LoadRawRecordText(showing->payload, offset, header, &text, &length);
    if (data == RECORD_DATA_MISMATCH || data == RECORD_DATA_UNREADABLE) {
        free(text);
        printf("--- %s (record %d, %d bytes): %s; the installer passes over it ---\n", typeWords, index,
               (int)header->length,
               data == RECORD_DATA_MISMATCH ? "its data does not match its CRC-32" : "its data cannot be read");
        ++showing->problems;
        return 0;
    }
    printf("--- %s (record %d, %d bytes%s) ---\n", typeWords, index, (int)header->length, note);
    if (text)
        ShowTextData(text);
    free(text);
    return 0;
}

int RunShow(const Arguments *arguments)
{
    const char *setupPath = arguments->operands[0];
    const OpenedSetup &setup = arguments->setup;
    Showing showing = { &setup.payload, 0, 0, 0, 0, 0 };
    long long walkEnd;
    int end = VisitPayload(&setup.payload, ShowRecord, &showing, &walkEnd);
    if (!showing.brandingUsed)
        fputs("--- banner and lines: the program's own ---\n", stdout);
    char damage[300];
    int damaged = DescribeDamage(&setup, end, walkEnd, showing.records, damage, sizeof damage);
    fflush(stdout);
    if (damaged)
        PrintError("%s: %s", setupPath, damage);
    return damaged || showing.problems > 0 ? EXIT_FAILED : EXIT_DONE;
}
