/* scan.cpp: the walk over a setup's records, and the scan that lists the files and finds
   the licence. Reads only; record_writer.cpp writes, and signature.cpp says where the records
   must end (it calls the walk; the walk reads its numbers and calls nothing back). */
#include "payload/scan.h"

#include <stdint.h>
#include <string.h>

#include "text/message_log.h"

// Offset of the record that follows the one at `offset`, or -1 when the walk must end:
// a negative length would walk backwards and could loop for ever, and one that does not
// fit 32 bits past the offset cannot come from a writer of ours.
static long long NextRecordOffset(long long offset, const SetupRecordHeader *header)
{
    if (header->length < 0)
        return -1;
    long long next = offset + RECORD_HEADER_SIZE + header->length;
    return next > INT32_MAX ? -1 : next;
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

// The rule by which the walk below ends at WALK_PAST_END (data must end by payload->end),
// told to each reader of a record's data.
RecordData RecordDataAt(const SetupPayload *payload, long long offset, const SetupRecordHeader *header)
{
    // A header read whole lies before the payload's end: `available` is never negative.
    RecordData data;
    data.start = offset + RECORD_HEADER_SIZE;
    long long available = payload->end - data.start;
    long long length = header->length < 0 ? 0 : header->length;
    data.whole = header->length >= 0 && length <= available;
    data.present = length <= available ? length : available;
    return data;
}

const char *WalkEndName(int end)
{
    static const char *const names[WALK_END_COUNT] = { "at_end", "past_end", "short_tail", "broken",
                                                       "unreadable" };
    return end >= 0 && end < WALK_END_COUNT ? names[end] : "stopped";
}

int VisitPayload(const SetupPayload *payload, RecordVisitor visit, void *context, long long *walkEnd)
{
    *walkEnd = STUB_LENGTH;
    SetupRecordHeader header;
    long long offset = STUB_LENGTH;
    int read;
    while ((read = ReadRecordHeader(payload, offset, &header)) == 0) {
        if (visit(context, offset, &header) != 0)
            return WALK_STOPPED;
        long long next = NextRecordOffset(offset, &header);
        if (next < 0)
            return WALK_BROKEN;
        if (next > payload->end)
            return WALK_PAST_END;
        *walkEnd = offset = next;
    }
    if (read == -2)
        return WALK_UNREADABLE;
    return offset == payload->end || offset == payload->paddingAt ? WALK_AT_END : WALK_SHORT_TAIL;
}

struct FirstRecord {
    int type;
    long long offset;
    SetupRecordHeader *header;
};

// Stops the walk at the first record of the type looked for.
static int NoteFirstRecord(void *context, long long offset, const SetupRecordHeader *header)
{
    FirstRecord *first = (FirstRecord *)context;
    if (header->type != first->type)
        return 0;
    first->offset = offset;
    *first->header = *header;
    return 1;
}

long long FindFirstRecord(const SetupPayload *payload, int type, SetupRecordHeader *header)
{
    FirstRecord first = { type, -1, header };
    long long walkEnd;
    if (payload->end >= 0)
        VisitPayload(payload, NoteFirstRecord, &first, &walkEnd);
    return first.offset;
}

struct RecordCounts {
    int records;
    int fileRecords;
};

static int CountRecord(void *context, long long, const SetupRecordHeader *header)
{
    RecordCounts *counts = (RecordCounts *)context;
    ++counts->records;
    counts->fileRecords += header->type == REC_FILE;
    return 0;
}

int WalkPayload(const SetupPayload *payload, int *records, int *fileRecords, long long *walkEnd)
{
    RecordCounts counts = { 0, 0 };
    int end = VisitPayload(payload, CountRecord, &counts, walkEnd);
    *records = counts.records;
    *fileRecords = counts.fileRecords;
    return end;
}

struct FileScan {
    FileList *files;
    int *count;
    int max;
    long long *licenceOffset;
};

// Only the first licence counts; a file record beyond `max` is walked over but not listed.
static int ScanRecord(void *context, long long offset, const SetupRecordHeader *header)
{
    FileScan *scan = (FileScan *)context;
    if (header->type == REC_LICENSE && *scan->licenceOffset == -1) {
        *scan->licenceOffset = offset;
    } else if (header->type == REC_FILE && *scan->count < scan->max) {
        memcpy(scan->files->entries[*scan->count].name, header->name, RECORD_NAME_SIZE);
        scan->files->entries[*scan->count].length = header->length;
        ++*scan->count;
    }
    return 0;
}

int ScanPayload(const SetupPayload *setup, FileList *files, int *count, int max, long long *licenceOffset)
{
    *licenceOffset = -1;
    *count = 0;
    if (setup->end < 0) {
        LogMessage(SETUP_FILE_ERROR);
        return -1;
    }
    FileScan scan = { files, count, max, licenceOffset };
    long long walkEnd;
    // A header that could not be read leaves the list short of the files after it.
    if (VisitPayload(setup, ScanRecord, &scan, &walkEnd) == WALK_UNREADABLE) {
        LogMessage(SETUP_FILE_ERROR);
        return -1;
    }
    return 0;
}
