/* record_checksum.cpp: the record CRC-32 for both the writers and the readers. Where a
   record's data lies is the walker's (scan.cpp); this unit only sums and compares. */
#include "payload/record_checksum.h"

#include <string.h>

#include "payload/byte_copy.h"
#include "payload/crc32.h"

uint32_t RecordHeaderSum(const SetupRecordHeader *header)
{
    // The type and the length decide what is installed, as much as the data does.
    return Crc32Update(0, header, CHECKED_HEADER_SIZE);
}

void SealRecordHeader(SetupRecordHeader *header, uint32_t sum)
{
    header->checksum = sum;
    memcpy(header->checksumMark, CHECKSUM_MARK, sizeof CHECKSUM_MARK);
}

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

int RecordChecksumHolds(const SetupRecordHeader *header, uint32_t crc)
{
    uint32_t start;
    return !StartRecordChecksum(header, &start) || crc == header->checksum;
}

int RecordBytesHold(const SetupRecordHeader *header, const void *data, long long length)
{
    uint32_t crc;
    return !StartRecordChecksum(header, &crc) || Crc32Update(crc, data, (size_t)length) == header->checksum;
}

int CheckRecordBytes(HostFile file, const SetupRecordHeader *header)
{
    uint32_t crc;
    if (!StartRecordChecksum(header, &crc))
        return 0;
    if (CopyBytes(file, NULL, header->length, &crc, NULL) != 0)
        return -1;
    return crc == header->checksum ? 0 : -2;
}
