/* record_checksum.h: a record's CRC-32, written once for the writers and the readers: what
   the sum covers (setup_format.h's marks), sealing a header, and checking data against it. */
#ifndef PACKWRIGHT_RECORD_CHECKSUM_H
#define PACKWRIGHT_RECORD_CHECKSUM_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "payload/byte_copy.h"
#include "payload/crc32.h"
#include "payload/setup_format.h"
#include "platform/host.h"

// Where a header stores its sum and, after it, its mark: a writer that learns the sum only
// once the data is written stores these RECORD_SEAL_SIZE bytes of the header last.
enum { RECORD_SEAL_AT = offsetof(SetupRecordHeader, checksum), RECORD_SEAL_SIZE = 8 };
static_assert(offsetof(SetupRecordHeader, checksumMark) == RECORD_SEAL_AT + 4, "the mark follows the sum");

// The sum a CHECKSUM_MARK header starts from: the CRC-32 of its name, length and type as
// stored. A writer extends it over the data and seals the header with the result.
inline uint32_t RecordHeaderSum(const SetupRecordHeader *header)
{
    // The type and the length decide what is installed, as much as the data does.
    return Crc32Update(0, header, CHECKED_HEADER_SIZE);
}

// Marks the header CHECKSUM_MARK and stores `sum` (RecordHeaderSum extended over the data).
inline void SealRecordHeader(SetupRecordHeader *header, uint32_t sum)
{
    header->checksum = sum;
    memcpy(header->checksumMark, CHECKSUM_MARK, sizeof CHECKSUM_MARK);
}

// Starts the check of a record's checksum: 1 with *crc set to the CRC-32 to extend over the
// record's data and then compare with header->checksum (RecordHeaderSum for CHECKSUM_MARK, 0
// for DATA_CHECKSUM_MARK); 0 when the header carries no checksum.
int StartRecordChecksum(const SetupRecordHeader *header, uint32_t *crc);

// 1 when data[0..length), the whole of a record's data, holds against its header.
int RecordBytesHold(const SetupRecordHeader *header, const void *data, size_t length);

// Copies the header's length of data bytes from the current position of `from` to that of
// `to` (CopyBytes: a null `to` only reads them; `watch` as there) and checks them: 0 when
// they hold, or the header carries no checksum; CopyBytes' -1 or -2 when a read or a write
// failed; RECORD_SUM_FAILS when they do not match.
enum { RECORD_SUM_FAILS = -3 };
int CopyCheckedBytes(HostFile from, HostFile to, const SetupRecordHeader *header, const CopyWatch *watch);

#endif
