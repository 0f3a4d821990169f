/* setup_output.cpp: what the reading commands print: names made readable, JSON strings,
   and the words for record types and walk ends. Opening the setup is open_setup.cpp's. */
#include <stdio.h>
#include <string.h>

#include "cli/cli.h"
#include "payload/branding.h"
#include "payload/setup_title.h"
#include "text/shown_text.h"
#include "text/windows1252.h"

// One Windows-1252 character as UTF-8 into out; `undefined` stands for the five bytes that
// have no character. The count of bytes written.
static int CharacterAsUtf8(unsigned char byte, const char *undefined, char *out)
{
    // Windows1252ToUtf8 takes a terminated string, so the byte is wrapped in one.
    char one[2] = { (char)byte, '\0' };
    // A Windows-1252 character takes at most three bytes in UTF-8 (0x80, the euro sign, becomes E2
    // 82 AC), so 4 bytes hold it with its terminator. `out` must have that room, and `undefined`
    // must fit it too.
    if (Windows1252ToUtf8(one, out, 4) != 0) {
        strcpy(out, undefined);
    }
    // The terminator is not counted, so the next character a caller appends overwrites it.
    return (int)strlen(out);
}

// `shown` must have room for three bytes per stored byte and a terminator; callers pass
// SHOWN_NAME_SIZE bytes. An undefined byte shows as "?".
void ShowStoredName(const char *name, char *shown)
{
    int length = 0;
    for (const unsigned char *p = (const unsigned char *)name; *p; ++p)
        length += CharacterAsUtf8(*p, "?", shown + length);
    // Needed for an empty name, where the loop writes nothing at all.
    shown[length] = '\0';
    // Control characters are ASCII in both spellings; masked, they cannot forge output lines.
    MaskControlCharacters(shown, (size_t)length);
}

// 1 when `text` is well-formed UTF-8 throughout.
static int IsUtf8Text(const char *text)
{
    for (const unsigned char *p = (const unsigned char *)text; *p;)
        if (DecodeUtf8(&p) < 0)
            return 0;
    return 1;
}

void ShowLoggedText(const char *text, char *shown)
{
    if (!IsUtf8Text(text)) {
        ShowStoredName(text, shown);
        return;
    }
    char *out = shown;
    for (const unsigned char *p = (const unsigned char *)text; *p;) {
        const unsigned char *start = p;
        long code = DecodeUtf8(&p);
        // U+009B alone is a terminal's CSI, as ESC [ is.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            *out++ = '?';
        } else {
            memcpy(out, start, (size_t)(p - start));
            out += p - start;
        }
    }
    *out = '\0';
}

// Takes Windows-1252 text, as stored in a setup, and writes it with its quotes. An undefined byte
// becomes U+FFFD, the replacement character.
void WriteJsonString(FILE *out, const char *text)
{
    fputc('"', out);
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
        if (*p == '"' || *p == '\\') {
            fprintf(out, "\\%c", *p);
        } else if (*p < 0x20 || *p == 0x7F) {
            fprintf(out, "\\u%04x", *p);
        } else {
            char utf8[4];
            CharacterAsUtf8(*p, "\xEF\xBF\xBD", utf8);
            fputs(utf8, out);
        }
    }
    fputc('"', out);
}

void WriteJsonUtf8String(FILE *out, const char *text)
{
    fputc('"', out);
    for (const unsigned char *p = (const unsigned char *)text; *p;) {
        const unsigned char *start = p;
        if (DecodeUtf8(&p) < 0) {
            fputs("\xEF\xBF\xBD", out);
            ++p;
        } else if (*start == '"' || *start == '\\') {
            fprintf(out, "\\%c", *start);
        } else if (*start < 0x20 || *start == 0x7F) {
            fprintf(out, "\\u%04x", *start);
        } else {
            fwrite(start, 1, (size_t)(p - start), out);
        }
    }
    fputc('"', out);
}

int DescribeDamage(const OpenedSetup *setup, int end, long long walkEnd, int records, char *line,
                   int lineSize)
{
    // `line` is not written in this case; callers may use it only after a 1.
    if (end == WALK_AT_END)
        return 0;
    char sentence[200];
    DescribeWalkEnd(setup, end, walkEnd, records, sentence, sizeof sentence);
    snprintf(line, (size_t)lineSize, "damaged at offset %lld: %s", walkEnd, sentence);
    return 1;
}

int CheckStoredDatabase(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                        PalmDatabaseInfo *info)
{
    RecordData data = RecordDataAt(payload, offset, header);
    return CheckPalmDatabase(payload->file, data.start, data.present, info);
}

void DescribePalmDatabase(const PalmDatabaseInfo *info, char *words, int wordsSize)
{
    char name[SHOWN_NAME_SIZE];
    ShowStoredName(info->name, name);
    snprintf(words, (size_t)wordsSize, "Palm %s database \"%s\", type %s, creator %s, %d %s",
             info->isResource ? "resource" : "record", name, info->type, info->creator, info->recordCount,
             info->isResource ? "resources" : "records");
}

void DescribeRecordType(int type, char *words)
{
    static const char *const typeWords[] = { NULL, "licence", "information", "agree", "file", "branding", "title" };
    if (type >= REC_LICENSE && type <= REC_TITLE)
        strcpy(words, typeWords[type]);
    else
        snprintf(words, TYPE_WORDS_SIZE, "type %d", type);
}

int DescribeBrandingUse(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                        char *reason, int reasonSize)
{
    int32_t parts;
    int use = JudgeBrandingRecord(payload, offset, header, &parts);
    const int withBanner = BRANDING_LINES_END + BANNER_PIXELS_SIZE;
    if (use == BRANDING_NOT_FIRST)
        snprintf(reason, (size_t)reasonSize, "only the first branding record counts");
    else if (use == BRANDING_WRONG_LENGTH)
        snprintf(reason, (size_t)reasonSize, "its length is %d bytes, not %d (the lines) or %d (the lines and the banner)",
                 (int)header->length, (int)BRANDING_LINES_END, withBanner);
    else if (use == BRANDING_WRONG_PARTS)
        snprintf(reason, (size_t)reasonSize,
                 "its parts value %d does not fit its %d bytes: %d (the lines) goes with %d bytes, %d or %d (with "
                 "the banner) with %d", (int)parts, (int)header->length, (int)BRANDING_LINES, (int)BRANDING_LINES_END,
                 (int)BRANDING_BANNER, (int)(BRANDING_LINES | BRANDING_BANNER), withBanner);
    else if (use == BRANDING_DAMAGED)
        snprintf(reason, (size_t)reasonSize, "it is cut short or does not match its CRC-32");
    else if (use != BRANDING_USED)
        snprintf(reason, (size_t)reasonSize, "it could not be read: no memory");
    return use;
}

int DescribeTitleUse(const SetupPayload *payload, long long offset, const SetupRecordHeader *header, char *title,
                     char *reason, int reasonSize)
{
    int use = JudgeTitleRecord(payload, offset, header, title);
    reason[0] = '\0';
    if (use == TITLE_NOT_FIRST)
        snprintf(reason, (size_t)reasonSize, "only the first title record counts");
    else if (use == TITLE_WRONG_LENGTH)
        snprintf(reason, (size_t)reasonSize, "its length is %d bytes, not 1 to %d", (int)header->length,
                 (int)TITLE_SIZE - 1);
    else if (use == TITLE_WRONG_BYTES)
        snprintf(reason, (size_t)reasonSize, "it holds a NUL or a control character");
    else if (use == TITLE_DAMAGED)
        snprintf(reason, (size_t)reasonSize, "it is cut short or does not match its CRC-32");
    return use;
}

void DescribeWalkEnd(const OpenedSetup *setup, int end, long long walkEnd, int records,
                     char *sentence, int sentenceSize)
{
    long long payloadEnd = setup->payload.end;
    const char *where = setup->isSigned ? "the certificate table" : "the end of the file";
    // Comes first because no record can start before STUB_LENGTH, so the reason the walk gave
    // would say nothing useful here.
    if (payloadEnd < STUB_LENGTH) {
        snprintf(sentence, (size_t)sentenceSize,
                 "The file is shorter than the program's %d bytes: it holds no records.", (int)STUB_LENGTH);
    } else if (end == WALK_AT_END && walkEnd != payloadEnd) {
        // A walk that ended at 5003 with the payload ending at 5008 is still whole and reports 5
        // bytes of padding.
        snprintf(sentence, (size_t)sentenceSize,
                 "The records end exactly at %s (offset %lld), after %lld bytes of the signer's padding.",
                 where, payloadEnd, payloadEnd - walkEnd);
    } else if (end == WALK_AT_END) {
        snprintf(sentence, (size_t)sentenceSize, "The records end exactly at %s (offset %lld).",
                 where, payloadEnd);
    } else if (end == WALK_PAST_END) {
        // `records` must include the cut record itself, which is why the visitors count a record
        // before looking at it.
        snprintf(sentence, (size_t)sentenceSize,
                 "The data of record %d runs past %s (offset %lld).", records, where, payloadEnd);
    } else if (end == WALK_SHORT_TAIL) {
        snprintf(sentence, (size_t)sentenceSize,
                 "%lld bytes after the last record (offset %lld) are too few for a record header.",
                 payloadEnd - walkEnd, walkEnd);
    } else if (end == WALK_BROKEN) {
        snprintf(sentence, (size_t)sentenceSize,
                 "The record header at offset %lld has a length no walk can pass.", walkEnd);
    } else {
        snprintf(sentence, (size_t)sentenceSize,
                 "The record header at offset %lld could not be read: where the records end is not known.",
                 walkEnd);
    }
}
