/* scan.cpp: walks the records after the program's own bytes, lists the files and finds the
   licence. Reads only; record_writer.cpp writes. The walk rule here is shared with
   extract.cpp and with the native tool. */
#include "payload/scan.h"

#include <stdint.h>
#include <string.h>

#include "payload/pe_image.h"
#include "text/message_log.h"

int OpenPayload(HostFile file, SetupPayload *payload)
{
    payload->file = file;
    payload->end = file ? PayloadEnd(file) : -1;
    return payload->end >= 0 ? 0 : -1;
}

long long NextRecordOffset(long long offset, const SetupRecordHeader *header)
{
    // A negative length would walk backwards and could loop for ever; one that does not
    // fit 32 bits past the offset cannot come from a writer of ours.
    if (header->length < 0)
        return -1;
    long long next = offset + RECORD_HEADER_SIZE + header->length;
    if (next > INT32_MAX)
        return -1;
    return next;
}

int ReadRecordHeader(const SetupPayload *payload, long long offset, SetupRecordHeader *header)
{
    // A header reaching into a certificate table, or past the end, is no header.
    if (offset < STUB_LENGTH || offset + RECORD_HEADER_SIZE > payload->end)
        return -1;
    if (HostSeek(payload->file, offset) != 0 ||
        HostRead(payload->file, header, sizeof *header) != (int)sizeof *header)
        return -2;
    // A name without its NUL within the 256 bytes is cut at 255 characters.
    header->name[RECORD_NAME_SIZE - 1] = '\0';
    return 0;
}

int VisitPayload(const SetupPayload *payload, RecordVisitor visit, void *context, long long *walkEnd)
{
    *walkEnd = STUB_LENGTH;
    SetupRecordHeader header;
    long long offset = STUB_LENGTH;
    int read;
    while ((read = ReadRecordHeader(payload, offset, &header)) == 0) {
        long long next = NextRecordOffset(offset, &header);
        if (next < 0)
            return WALK_BROKEN;
        visit(context, offset, &header);
        if (next > payload->end)
            return WALK_PAST_END;
        *walkEnd = offset = next;
    }
    if (read == -2)
        return WALK_UNREADABLE;
    return offset == payload->end ? WALK_AT_END : WALK_SHORT_TAIL;
}

struct RecordCounts {
    int records;
    int fileRecords;
};

static void CountRecord(void *context, long long, const SetupRecordHeader *header)
{
    RecordCounts *counts = (RecordCounts *)context;
    ++counts->records;
    counts->fileRecords += header->type == REC_FILE;
}

int WalkPayload(const SetupPayload *payload, int *records, int *fileRecords, long long *walkEnd)
{
    RecordCounts counts = { 0, 0 };
    int end = VisitPayload(payload, CountRecord, &counts, walkEnd);
    *records = counts.records;
    *fileRecords = counts.fileRecords;
    return end;
}

int HasChecksum(const SetupRecordHeader *header)
{
    return memcmp(header->checksumMark, CHECKSUM_MARK, sizeof CHECKSUM_MARK) == 0;
}

int ScanPayload(HostFile setup, FileList *files, int *count, int max, long long *licenceOffset)
{
    *licenceOffset = -1;
    *count = 0;
    SetupPayload payload;
    if (OpenPayload(setup, &payload) != 0) {
        LogMessage("Error in setup file.");
        return -1;
    }
    SetupRecordHeader header;
    int read = 0;
    for (long long offset = STUB_LENGTH; offset >= 0 && (read = ReadRecordHeader(&payload, offset, &header)) == 0;
         offset = NextRecordOffset(offset, &header)) {
        if (header.type == REC_LICENSE && *licenceOffset == -1) {
            *licenceOffset = offset;
        } else if (header.type == REC_FILE && *count < max) {
            memcpy(files->entries[*count].name, header.name, RECORD_NAME_SIZE);
            ++*count;
        }
    }
    // A header that could not be read leaves the list short of the files after it.
    if (read == -2) {
        LogMessage("Error in setup file.");
        return -1;
    }
    return 0;
}
