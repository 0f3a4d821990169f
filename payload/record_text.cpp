/* record_text.cpp: loads a text record's data for display, turning its bare line feeds
   into the carriage return and line feed pairs the edit control needs. */
#include "payload/record_text.h"

#include <stdlib.h>
#include <string.h>

#include "payload/setup_format.h"

void ExpandLineEnds(const char *raw, long long length, char *out)
{
    for (long long i = 0; i < length; ++i) {
        if (raw[i] == '\n')
            *out++ = '\r';
        *out++ = raw[i];
    }
    *out = '\0';
}

char *LoadRecordText(FILE *setup, long long length)
{
    // Setup texts are below 5000 bytes; anything near the 32-bit limit is a damaged header.
    if (length < 0 || length >= INT32_MAX)
        return NULL;
    char *raw = (char *)calloc((size_t)length + 1, 1);
    if (!raw)
        return NULL;
    // A short read leaves the missing bytes zero: a cut-off text shows up to where it ends.
    size_t got = fread(raw, 1, (size_t)length, setup);
    (void)got;
    long long lineFeeds = 0;
    for (long long i = 0; i < length; ++i)
        lineFeeds += raw[i] == '\n';
    char *text = (char *)malloc((size_t)(length + lineFeeds + 1));
    if (!text)
        return raw;  // shown with bare line feeds rather than not at all
    ExpandLineEnds(raw, length, text);
    free(raw);
    return text;
}
