/* record_check.cpp: reads a record's data once, in blocks, for its CRC-32. */
#include "payload/record_check.h"

#include <stdint.h>
#include <stdlib.h>

#include "payload/byte_copy.h"
#include "payload/crc32.h"

// Settles what the header alone can decide first, then streams the data through one heap block, so
// memory use does not grow with the record's length.
int CheckRecordData(const SetupPayload *payload, long long offset, const SetupRecordHeader *header)
{
    long long dataStart = offset + RECORD_HEADER_SIZE;
    // Data ending exactly at payload->end passes.
    if (header->length < 0 || dataStart + header->length > payload->end)
        return RECORD_DATA_PAST_END;
    uint32_t crc;
    // Without a checksum mark the data is never read, so an unreadable sector goes unnoticed here.
    if (!StartRecordChecksum(header, &crc))
        return RECORD_DATA_WHOLE;
    char *block = (char *)malloc(COPY_BLOCK_SIZE);
    if (!block || HostSeek(payload->file, dataStart) != 0) {
        free(block);
        return RECORD_DATA_UNREADABLE;
    }
    long long left = header->length;
    int result = RECORD_DATA_WHOLE;
    while (left > 0) {
        int want = left < COPY_BLOCK_SIZE ? (int)left : COPY_BLOCK_SIZE;
        // A short read counts as a failure too.
        if (HostRead(payload->file, block, want) != want) {
            result = RECORD_DATA_UNREADABLE;
            break;
        }
        crc = Crc32Update(crc, block, (size_t)want);
        left -= want;
    }
    free(block);
    // A CRC cut short by a failed read proves nothing, so UNREADABLE stands.
    if (result == RECORD_DATA_WHOLE && crc != header->checksum)
        result = RECORD_DATA_MISMATCH;
    return result;
}
