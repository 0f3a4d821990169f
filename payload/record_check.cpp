/* record_check.cpp: whether a record's data is all there and holds against its CRC-32; the
   sum itself is record_checksum.cpp's. */
#include "payload/record_check.h"

#include <stdint.h>

#include "payload/record_checksum.h"

int CheckRecordData(const SetupPayload *payload, long long offset, const SetupRecordHeader *header)
{
    RecordData data = RecordDataAt(payload, offset, header);
    if (!data.whole)
        return RECORD_DATA_PAST_END;
    uint32_t crc;
    if (!StartRecordChecksum(header, &crc))
        return RECORD_DATA_WHOLE;
    // Read through without a destination, as an install would copy them.
    int checked = HostSeek(payload->file, data.start) == 0 ? CopyCheckedBytes(payload->file, NULL, header, NULL) : -1;
    return checked == 0 ? RECORD_DATA_WHOLE : checked == RECORD_SUM_FAILS ? RECORD_DATA_MISMATCH : RECORD_DATA_UNREADABLE;
}
