/* web_entry.cpp: what the page asks of the core beyond the native tool's commands, which it
   runs as they are (main.cpp): the texts of a setup, the builder's "Add File", and whether
   a typed text would read as a command file's text. Output goes to standard output, one
   entry a line, as the tool prints; engine.js collects it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "builder/builder_button.h"
#include "builder/command_file.h"
#include "cli/cli.h"
#include "payload/record_text.h"
#include "payload/record_writer.h"
#include "text/message_log.h"
#include "text/tokens.h"

extern "C" {
int WebPrintTexts(const char *setupPath);
int WebAddFile(const char *setupPath, const char *filePath);
int WebFindKeywordLine(const char *text);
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
    char *text = LoadRecordText(listing->payload, offset, header);
    if (text) {
        // The display's "\r\n" back to the stored "\n".
        char *to = text;
        for (const char *from = text; *from; ++from)
            if (!(from[0] == '\r' && from[1] == '\n'))
                *to++ = *from;
        *to = '\0';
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

static void PrintLogEntry(const char *text)
{
    printf("%s\n", text);
}

// The builder's "Add File": appends one file, its log entries printed as logged, and on
// failure the builder's message on standard error. 0 or -1.
int WebAddFile(const char *setupPath, const char *filePath)
{
    SetMessageSink(PrintLogEntry);
    int added = AppendFileRecord(setupPath, filePath);
    SetMessageSink(NULL);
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
