/* signature.h: a setup's code signature, decided in one place: where the certificate table
   is, where the records before it end, and taking the signature off before records are
   appended. A signing tool pads the file with zeros to a multiple of 8, appends the table
   and points the security entry of the PE headers at it; the PE checksum then covers all. */
#ifndef PACKWRIGHT_SIGNATURE_H
#define PACKWRIGHT_SIGNATURE_H

#include "payload/file_replace.h"
#include "payload/pe_image.h"
#include "payload/scan.h"
#include "platform/host.h"

// Fills `payload` for an open setup with where its records must end: the certificate
// table's start when the security entry names a table that starts after the program's own
// bytes and runs to the end of the file, and no record whose header lies before it runs
// across its start (such a record's bytes are no table; the walk reaches them); otherwise the
// file's length. A header that the table's start cuts off leaves the table standing: the walk
// ends at that header. isSigned tells which, and paddingAt where the 1 to 7 zeros a signing
// tool writes before the table start, when the records end there. 0; -1 (and end -1) when
// the file is null, or its length or the headers, or a header before the table, cannot be read.
int OpenPayload(HostFile file, SetupPayload *payload);

// What an append to a setup must know of it.
struct AppendPoint {
    long long at;            // where the new records go
    int fileRecords;         // the REC_FILE records before that
    int clearEntry;          // 1 when the security entry must be cleared first
    PeSignature signature;   // where the entry and the checksum lie, when clearEntry
};

// Walks the open setup for where records appended to it go: right after the last record when
// the walk ended there (the signer's padding and the table go), else at the payload's end, so
// that no byte before it is lost. The security entry must be cleared when it is set, be it a
// signature or an entry that describes no table of the file: either way it is no longer true
// once records follow (an entry that names bytes of the program itself is left alone). 0; -1
// when where the records end is not known, when more than 2^31 - 1 bytes follow them, or
// when the headers cannot be read.
int FindAppendPoint(HostFile setup, AppendPoint *point);

// A changed copy of a setup, built beside it and moved over it only once whole, so that a
// failure at any step leaves the setup byte for byte as it was.
struct UnsignedCopy {
    HostFile file;
    char path[TEMP_PATH_SIZE];
};

// Writes setup[0, point->at) into a new file beside `setupPath`, with the security entry
// cleared and the PE checksum the one of the program without it when point->clearEntry, and
// leaves the copy open, positioned at its end. 0; -1 with nothing left behind.
int BeginUnsignedCopy(HostFile setup, const AppendPoint *point, const char *setupPath, UnsignedCopy *copy);

// Writes the bytes of `program` up to its records' end, without its signature, to `target`
// through an unsigned copy: the program ready for records. 0 or -1.
int WriteUnsignedCopy(HostFile program, const char *target);

#endif
