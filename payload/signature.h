/* signature.h: a setup's code signature, decided in one place: where the certificate table
   is, where the records before it end, and taking the signature off before records are
   appended. A signing tool pads the file with zeros to a multiple of 8, appends the table
   and points the security entry of the PE headers at it; the PE checksum then covers all. */
#ifndef PACKWRIGHT_SIGNATURE_H
#define PACKWRIGHT_SIGNATURE_H

#include "payload/file_replace.h"
#include "payload/scan.h"
#include "platform/host.h"

// Where the records of an open setup must end: the certificate table's start when the
// security entry names a table that starts after the program's own bytes, lies inside the
// file and begins where the records end (right after the last one, or after the signer's
// padding); otherwise the file's length, since a table anywhere else would be bytes that the
// walk reaches. *isSigned is set to tell which. -1 when the length or the headers, or a
// header before the table, cannot be read.
long long FindPayloadEnd(HostFile file, int *isSigned);

// 1 when file[from, to) is the padding a signing tool writes before the table: 1 to 7 zeros.
int IsSignerPadding(HostFile file, long long from, long long to);

// Where records appended to `payload` go, given how a walk over it ended (`walk`, and
// `walkEnd` as VisitPayload sets it): right after the last record when the walk ended there
// (the signer's padding and the table go), else at the payload's end, so that no byte before
// it is lost. *clearEntry is 1 when the setup's security entry must be cleared first: a
// signature, or an entry that describes no table of the file, either way no longer true once
// records follow. 0; -1 when where the records end is not known, when more than 2^31 - 1
// bytes follow them, or when the headers cannot be read.
int FindAppendPoint(const SetupPayload *payload, int walk, long long walkEnd, long long *appendAt,
                    int *clearEntry);

// A changed copy of a setup, built beside it and moved over it only once whole, so that a
// failure at any step leaves the setup byte for byte as it was.
struct UnsignedCopy {
    HostFile file;
    char path[TEMP_PATH_SIZE];
};

// Writes setup[0, length) into a new file beside `setupPath` with the security entry
// cleared and the PE checksum the one of the program without it, and leaves the copy open,
// positioned at its end. 0; -1 with nothing left behind when it cannot be made.
int BeginUnsignedCopy(HostFile setup, long long length, const char *setupPath, UnsignedCopy *copy);

// Writes the bytes of `program` up to its records' end, without its signature, to `target`
// through an unsigned copy: the program ready for records. 0 or -1.
int WriteUnsignedCopy(HostFile program, const char *target);

#endif
