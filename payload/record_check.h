/* record_check.h: checks a record's data against its header without writing it anywhere:
   that all of it is there and that it matches its CRC-32. For the native tool's verify. */
#ifndef PACKWRIGHT_RECORD_CHECK_H
#define PACKWRIGHT_RECORD_CHECK_H

#include "payload/record_checksum.h"
#include "payload/scan.h"

enum RecordDataCheck {
    RECORD_DATA_WHOLE = 0,      // every byte is there and, where marked, matches the CRC-32
    RECORD_DATA_PAST_END = 1,   // the data runs past the payload's end
    RECORD_DATA_MISMATCH = 2,   // the header carries a CRC-32 its bytes do not match
    RECORD_DATA_UNREADABLE = 3  // a read failed, or no memory for the block
};

// Checks the data of the record whose header, already read, is at `offset`. A record
// without a checksum mark is only checked for being whole. Returns a RecordDataCheck.
int CheckRecordData(const SetupPayload *payload, long long offset, const SetupRecordHeader *header);

#endif
