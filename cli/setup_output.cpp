/* setup_output.cpp: what the reading commands share: opening a setup for reading, names
   made readable, JSON strings, and the words for record types and walk ends. */
#include <stdio.h>
#include <string.h>

#include "cli/cli.h"
#include "payload/pe_image.h"
#include "text/shown_text.h"
#include "text/windows1252.h"

// One Windows-1252 character as UTF-8 into out; `undefined` stands for the five bytes that
// have no character. The count of bytes written.
static int CharacterAsUtf8(unsigned char byte, const char *undefined, char *out)
{
    char one[2] = { (char)byte, '\0' };
    if (Windows1252ToUtf8(one, out, 4) != 0) {
        strcpy(out, undefined);
    }
    return (int)strlen(out);
}

void ShowStoredName(const char *name, char *shown)
{
    int length = 0;
    for (const unsigned char *p = (const unsigned char *)name; *p; ++p)
        length += CharacterAsUtf8(*p, "?", shown + length);
    shown[length] = '\0';
    // Control characters are ASCII in both spellings; masked, they cannot forge output lines.
    MaskControlCharacters(shown, (size_t)length);
}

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

int OpenSetup(const char *path, OpenedSetup *setup)
{
    memset(setup, 0, sizeof *setup);
    HostFile file = HostOpenRead(path);
    if (!file)
        return -1;
    setup->fileLength = HostFileLength(file);
    if (setup->fileLength < 0 || OpenPayload(file, &setup->payload) != 0) {
        HostClose(file);
        return -1;
    }
    PeSignature signature;
    setup->isProgram = setup->fileLength >= STUB_LENGTH &&
                       ReadPeHeaders(file, setup->fileLength, &signature) == 0;
    setup->isSigned = setup->payload.isSigned;
    return 0;
}

void CloseSetup(OpenedSetup *setup)
{
    HostClose(setup->payload.file);
    setup->payload.file = NULL;
}

int CheckFileRecord(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                    PalmDatabaseInfo *info)
{
    long long dataStart = offset + RECORD_HEADER_SIZE;
    long long present = payload->end - dataStart;
    long long length = header->length < present ? header->length : present;
    return CheckPalmDatabase(payload->file, dataStart, length < 0 ? 0 : length, info);
}

void DescribeRecordType(int type, char *words)
{
    static const char *const typeWords[] = { NULL, "licence", "information", "agree", "file" };
    if (type >= REC_LICENSE && type <= REC_FILE)
        strcpy(words, typeWords[type]);
    else
        snprintf(words, 16, "type %d", type);
}

void DescribeWalkEnd(const OpenedSetup *setup, int end, long long walkEnd, int records,
                     char *sentence, int sentenceSize)
{
    long long payloadEnd = setup->payload.end;
    const char *where = setup->isSigned ? "the certificate table" : "the end of the file";
    if (payloadEnd < STUB_LENGTH) {
        snprintf(sentence, (size_t)sentenceSize,
                 "The file is shorter than the program's %d bytes: it holds no records.", (int)STUB_LENGTH);
    } else if (end == WALK_AT_END && walkEnd != payloadEnd) {
        snprintf(sentence, (size_t)sentenceSize,
                 "The records end exactly at %s (offset %lld), after %lld bytes of the signer's padding.",
                 where, payloadEnd, payloadEnd - walkEnd);
    } else if (end == WALK_AT_END) {
        snprintf(sentence, (size_t)sentenceSize, "The records end exactly at %s (offset %lld).",
                 where, payloadEnd);
    } else if (end == WALK_PAST_END) {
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
