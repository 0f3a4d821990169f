/* record_check.cpp: whether a record's data is all there and holds against its CRC-32; the
   sum itself is record_checksum.cpp's. */
#include "payload/record_check.h"

#include <stdint.h>

#include "payload/record_checksum.h"

int CheckRecordData(const SetupPayload *payload, long long offset, const SetupRecordHeader *header)
{
    long long dataStart = offset + RECORD_HEADER_SIZE;
    if (header->length < 0 || dataStart + header->length > payload->end)
        return RECORD_DATA_PAST_END;
    uint32_t crc;
    if (!StartRecordChecksum(header, &crc))
        return RECORD_DATA_WHOLE;
    int checked = HostSeek(payload->file, dataStart) == 0 ? CheckRecordBytes(payload->file, header) : -1;
    return checked == 0 ? RECORD_DATA_WHOLE : checked == -2 ? RECORD_DATA_MISMATCH : RECORD_DATA_UNREADABLE;
}
