/* record_text.cpp: loads a text record's data once, checked against its CRC-32, and for the
   dialogs turns its bare line feeds into the carriage return and line feed pairs the edit
   control needs. How the native tool or the page writes a text is theirs. */
#include "payload/record_text.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "payload/record_checksum.h"

void ExpandLineEnds(const char *raw, int length, char *out)
{
    for (int i = 0; i < length; ++i) {
        if (raw[i] == '\n')
            *out++ = '\r';
        *out++ = raw[i];
    }
    *out = '\0';
}

int LoadRawRecordText(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                      char **text, int *length)
{
    *text = NULL;
    *length = 0;
    // Setup texts are below 5000 bytes; anything near the 32-bit limit is a damaged header.
    if (header->length < 0 || header->length >= INT32_MAX)
        return RECORD_DATA_PAST_END;
    // Only the bytes the file holds are read, so a header claiming gigabytes costs nothing;
    // the rest would read as zero, and the display stops at the first NUL anyway.
    RecordData data = RecordDataAt(payload, offset, header);
    char *raw = (char *)calloc((size_t)data.present + 1, 1);
    if (!raw)
        return RECORD_DATA_UNREADABLE;
    int got = data.present > 0 && HostSeek(payload->file, data.start) == 0
                  ? HostRead(payload->file, raw, (int)data.present) : 0;
    if (got < 0)
        got = 0;
    memset(raw + got, 0, (size_t)(data.present - got));
    *text = raw;
    *length = got;
    uint32_t crc;
    if (!StartRecordChecksum(header, &crc))
        return RECORD_DATA_WHOLE;
    if (!data.whole)
        return RECORD_DATA_PAST_END;
    if (got != data.present)
        return RECORD_DATA_UNREADABLE;
    return RecordBytesHold(header, raw, got) ? RECORD_DATA_WHOLE : RECORD_DATA_MISMATCH;
}

char *LoadShownRecordText(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                          int *length)
{
    char *text;
    if (LoadRawRecordText(payload, offset, header, &text, length) == RECORD_DATA_WHOLE)
        return text;
    free(text);
    return NULL;
}

char *LoadRecordText(const SetupPayload *payload, long long offset, const SetupRecordHeader *header)
{
    char *raw;
    int length;
    if (LoadRawRecordText(payload, offset, header, &raw, &length) != RECORD_DATA_WHOLE) {
        free(raw);
        return NULL;
    }
    int lineFeeds = 0;
    for (int i = 0; i < length; ++i)
        lineFeeds += raw[i] == '\n';
    char *text = (char *)malloc((size_t)length + lineFeeds + 1);
    if (!text)
        return raw;  // shown with bare line feeds rather than not at all
    ExpandLineEnds(raw, length, text);
    free(raw);
    return text;
}
