/* scan.h: walks the records after the program's own bytes, lists the files and finds the
   licence. The walk rule here is the one every reader of a setup follows. */
#ifndef PACKWRIGHT_SCAN_H
#define PACKWRIGHT_SCAN_H

#include "payload/setup_format.h"
#include "platform/host.h"

// An open setup and where its records must end (before a certificate table, if signed).
struct SetupPayload {
    HostFile file;
    long long end;
};

// Fills `payload` for an open setup. 0, or -1 when the file is null or its length unknown.
int OpenPayload(HostFile file, SetupPayload *payload);

// Offset of the record that follows the one at `offset`, or -1 when the walk must end
// (a negative length, or an offset that would overflow).
long long NextRecordOffset(long long offset, const SetupRecordHeader *header);

// Reads the header at `offset`. 0; -1 when no whole header lies before the payload's end;
// -2 when one does but could not be read.
int ReadRecordHeader(const SetupPayload *payload, long long offset, SetupRecordHeader *header);

// How a walk over a payload ended.
enum WalkEnd {
    WALK_AT_END = 0,       // the last record ends exactly at the payload's end
    WALK_PAST_END = 1,     // a record's data runs past the payload's end
    WALK_SHORT_TAIL = 2,   // bytes are left that are too few for a header
    WALK_BROKEN = 3,       // a header that no walk can pass (negative length, overflow)
    WALK_UNREADABLE = 4    // a header could not be read: where the records end is not known
};

// Called for each record a walk reaches, in order: its header's offset and the header.
typedef void (*RecordVisitor)(void *context, long long offset, const SetupRecordHeader *header);

// Walks the whole payload and calls visit for each record whose header lies before the
// payload's end and whose length a walk can pass, the one whose data runs past the end
// included. *walkEnd is set as by WalkPayload. Returns a WalkEnd.
int VisitPayload(const SetupPayload *payload, RecordVisitor visit, void *context, long long *walkEnd);

// Walks the whole payload: *records and *fileRecords counted, *walkEnd set to where the
// last whole record ends (STUB_LENGTH for none). Returns a WalkEnd.
int WalkPayload(const SetupPayload *payload, int *records, int *fileRecords, long long *walkEnd);

// 1 when the header carries a CRC-32 of its data.
int HasChecksum(const SetupRecordHeader *header);

// Fills files[0..*count) with the names of the REC_FILE records (at most `max`) and sets
// *licenceOffset to the first REC_LICENSE header's offset, or -1. 0 after a walk; -1 and
// "Error in setup file." logged when `setup` is null or a header could not be read (the
// list then ends before it).
int ScanPayload(HostFile setup, FileList *files, int *count, int max, long long *licenceOffset);

#endif
