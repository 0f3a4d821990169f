/* scan.h: the one walk over the records after the program's own bytes. Every reader and
   writer of a setup visits its records through VisitPayload, so that the file list, the
   extraction, the native tool and the writers' search for the end cannot step differently;
   ScanPayload lists the files and finds the licence. */
#ifndef PACKWRIGHT_SCAN_H
#define PACKWRIGHT_SCAN_H

#include <stdint.h>

#include "payload/setup_format.h"
#include "platform/host.h"

// An open setup and where its records must end (before a certificate table, if signed).
// signature.h's OpenPayload decides the numbers; the walk only reads them.
struct SetupPayload {
    HostFile file;
    long long end;        // -1 when the setup could not be opened
    int isSigned;         // 1 when `end` is a certificate table's start, not the file's end
    long long paddingAt;  // where the signer's zero padding before the table starts; 0 for none
};

// Reads the header at `offset`. 0; -1 when no whole header lies before the payload's end;
// -2 when one does but could not be read.
int ReadRecordHeader(const SetupPayload *payload, long long offset, SetupRecordHeader *header);

// Where a record's data lies, by the walk's own rule: it starts right after the header, and
// `present` of its bytes (none for a negative length) lie before the payload's end; it is
// `whole` when all of them do. A record that is not whole ends a walk with WALK_PAST_END (or
// WALK_BROKEN); its readers refuse it or take the bytes present, as their contracts say.
struct RecordData {
    long long start;
    long long present;
    int whole;
};

// The data extent of the record whose header, read whole, is at `offset`.
RecordData RecordDataAt(const SetupPayload *payload, long long offset, const SetupRecordHeader *header);

// How a walk over a payload ended: the five ends.
enum WalkEnd {
    WALK_STOPPED = -1,     // the visitor stopped it: not an end of the payload
    WALK_AT_END = 0,       // the last record ends exactly at the payload's end, or at the
                           // signer's zero padding before a certificate table
    WALK_PAST_END = 1,     // a record's data runs past the payload's end
    WALK_SHORT_TAIL = 2,   // bytes are left that are too few for a header
    WALK_BROKEN = 3,       // a header that no walk can pass (negative length, overflow)
    WALK_UNREADABLE = 4,   // a header could not be read: where the records end is not known
    WALK_END_COUNT = 5
};

// The end's name for machines ("at_end", "past_end", "short_tail", "broken", "unreadable";
// "stopped" for WALK_STOPPED).
const char *WalkEndName(int end);

// Called for each record a walk reaches, in order: its header's offset and the header.
// 0 goes on; anything else stops the walk after this record.
typedef int (*RecordVisitor)(void *context, long long offset, const SetupRecordHeader *header);

// Walks the payload from STUB_LENGTH: a header is read where the one before ends (offset +
// 272 + length), and visit is called for each header read whole before the payload's end,
// the one whose data runs past the end and the one whose length no walk can pass included.
// *walkEnd is set to where the last record that the walk passed ends (STUB_LENGTH for
// none; for WALK_BROKEN the broken header's offset). Returns a WalkEnd.
int VisitPayload(const SetupPayload *payload, RecordVisitor visit, void *context, long long *walkEnd);

// The offset of the payload's first record of `type`, with its header in *header; -1 when
// the walk reaches none. Only the first of some types counts (a branding or title record).
long long FindFirstRecord(const SetupPayload *payload, int type, SetupRecordHeader *header);

// VisitPayload counting the records and the REC_FILE records among them.
int WalkPayload(const SetupPayload *payload, int *records, int *fileRecords, long long *walkEnd);

// What the installer logs when it cannot read its own setup.
static const char SETUP_FILE_ERROR[] = "Error in setup file.";

// Fills files[0..*count) with the names and lengths of the REC_FILE records (at most `max`) and sets
// *licenceOffset to the first REC_LICENSE header's offset, or -1. 0 after a walk; -1 and
// "Error in setup file." logged when the setup could not be opened or a header could not be
// read (the list then ends before it).
int ScanPayload(const SetupPayload *setup, FileList *files, int *count, int max, long long *licenceOffset);

#endif
