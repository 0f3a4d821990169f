/* record_text.cpp: loads a text record's data for display, turning its bare line feeds
   into the carriage return and line feed pairs the edit control needs. */
#include "payload/record_text.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "payload/record_checksum.h"

void ExpandLineEnds(const char *raw, long long length, char *out)
{
    for (long long i = 0; i < length; ++i) {
        if (raw[i] == '\n')
            *out++ = '\r';
        *out++ = raw[i];
    }
    *out = '\0';
}

char *LoadRecordText(const SetupPayload *payload, long long offset, const SetupRecordHeader *header)
{
    long long length = header->length;
    // Setup texts are below 5000 bytes; anything near the 32-bit limit is a damaged header.
    if (length < 0 || length >= INT32_MAX)
        return NULL;
    // Only the bytes the file holds are read, so a header claiming gigabytes costs nothing;
    // the rest would read as zero, and the display stops at the first NUL anyway.
    RecordData data = RecordDataAt(payload, offset, header);
    long long present = data.present;
    char *raw = (char *)calloc((size_t)present + 1, 1);
    if (!raw)
        return NULL;
    int got = present > 0 && HostSeek(payload->file, data.start) == 0
                  ? HostRead(payload->file, raw, (int)present) : 0;
    if (got < 0)
        got = 0;
    memset(raw + got, 0, (size_t)(present - got));
    uint32_t crc;
    if (StartRecordChecksum(header, &crc) && (got != length || !RecordBytesHold(header, raw, got))) {
        free(raw);
        return NULL;
    }
    long long lineFeeds = 0;
    for (long long i = 0; i < got; ++i)
        lineFeeds += raw[i] == '\n';
    char *text = (char *)malloc((size_t)(got + lineFeeds + 1));
    if (!text)
        return raw;  // shown with bare line feeds rather than not at all
    ExpandLineEnds(raw, got, text);
    free(raw);
    return text;
}
