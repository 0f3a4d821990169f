/* setup_title.cpp: the REC_TITLE record's rules, in one place for the compiler, the
   installer, the native tool and the page. The bytes are read through record_text.cpp. */
#include "payload/setup_title.h"

#include <stdlib.h>
#include <string.h>

#include "payload/record_text.h"

int JudgeTitleText(const char *title, int length)
{
    if (length < 1 || length >= TITLE_SIZE)
        return TITLE_WRONG_LENGTH;
    for (int i = 0; i < length; ++i)
        if ((unsigned char)title[i] < 32)
            return TITLE_WRONG_BYTES;
    return TITLE_USED;
}

int AppendTitleRecord(SetupAppend *append, const char *title)
{
    return AppendTextRecord(append, REC_TITLE, title, (int)strlen(title));
}

// Only the first title record counts: FindFirstRecord stops the walk there.
int HasTitleRecord(const SetupPayload *payload)
{
    SetupRecordHeader header;
    return FindFirstRecord(payload, REC_TITLE, &header) >= 0;
}

int JudgeTitleRecord(const SetupPayload *payload, long long offset, const SetupRecordHeader *header, char *title)
{
    if (title)
        title[0] = '\0';
    SetupRecordHeader first;
    if (FindFirstRecord(payload, REC_TITLE, &first) != offset)
        return TITLE_NOT_FIRST;
    // The length is judged first: one the title cannot have is not read at all.
    if (header->length < 1 || header->length >= TITLE_SIZE)
        return TITLE_WRONG_LENGTH;
    char *text;
    int length;
    int data = LoadRawRecordText(payload, offset, header, &text, &length);
    int use = TITLE_DAMAGED;
    // A title cut short would caption the windows with part of it.
    if (data == RECORD_DATA_WHOLE && text && length == header->length)
        use = JudgeTitleText(text, length);
    if (use == TITLE_USED && title)
        memcpy(title, text, (size_t)length + 1);
    free(text);
    return use;
}

int LoadTitle(const SetupPayload *payload, char *title)
{
    title[0] = '\0';
    SetupRecordHeader header;
    long long offset = FindFirstRecord(payload, REC_TITLE, &header);
    if (offset < 0)
        return -1;
    return JudgeTitleRecord(payload, offset, &header, title) == TITLE_USED ? 0 : -1;
}
