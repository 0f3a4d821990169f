/* record_checksum.cpp: the record CRC-32 for both the writers and the readers. Where a
   record's data lies is the walker's (scan.cpp); this unit only sums and compares. */
#include "payload/record_checksum.h"

#include <string.h>

#include "payload/crc32.h"

// A mark's four bytes as one number: two compares of a word, not two calls of memcmp.
static uint32_t MarkWord(const char *mark)
{
    uint32_t word;
    memcpy(&word, mark, sizeof word);
    return word;
}

int StartRecordChecksum(const SetupRecordHeader *header, uint32_t *crc)
{
    *crc = 0;
    uint32_t mark = MarkWord(header->checksumMark);
    if (mark == MarkWord(CHECKSUM_MARK))
        *crc = RecordHeaderSum(header);
    return mark == MarkWord(CHECKSUM_MARK) || mark == MarkWord(DATA_CHECKSUM_MARK);
}

int RecordBytesHold(const SetupRecordHeader *header, const void *data, size_t length)
{
    uint32_t crc;
    return !StartRecordChecksum(header, &crc) || Crc32Update(crc, data, length) == header->checksum;
}

int CopyCheckedBytes(HostFile from, HostFile to, const SetupRecordHeader *header, const CopyWatch *watch)
{
    uint32_t crc;
    int checked = StartRecordChecksum(header, &crc);
    int copied = CopyBytes(from, to, header->length, &crc, watch);
    if (copied != 0)
        return copied;
    return checked && crc != header->checksum ? RECORD_SUM_FAILS : 0;
}
