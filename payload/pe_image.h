/* pe_image.h: the few facts of the program's PE headers that a setup depends on: where a
   code signature's certificate table starts, and the header checksum. Signing appends the
   table after the records, so a signed setup's records end where the table begins. */
#ifndef PACKWRIGHT_PE_IMAGE_H
#define PACKWRIGHT_PE_IMAGE_H

#include <stdint.h>

#include "platform/host.h"

enum { SECURITY_ENTRY_SIZE = 8 };

// Where a file's certificate table is, and where its header fields for it lie.
struct PeSignature {
    long long tableOffset;      // file offset of the certificate table
    long long tableSize;
    long long securityEntry;    // file offset of the security directory entry (offset, size)
    long long checksumField;    // file offset of the optional header's checksum
};

// Finds the header fields of a PE file. 0 with `signature` filled (tableOffset and tableSize
// 0 when it is not signed); -1 when the file is not a PE image; -2 when it could not be read.
int ReadPeHeaders(HostFile file, long long fileLength, PeSignature *signature);

// 1 when the file carries a certificate table that starts at or after the program's own
// bytes and lies inside the file: then `signature` says where; 0 when it carries none; -1
// when its headers could not be read, so that whether it is signed is not known.
int FindSignature(HostFile file, long long fileLength, PeSignature *signature);

// Where a setup's records must end: the start of its certificate table when it is signed,
// else its length. -1 when the length or the headers cannot be read.
long long PayloadEnd(HostFile file);

// The PE checksum of file[0..length), the 4 bytes at `checksumField` counted as zero.
// 0 with *checksum set, -1 on a read error.
int ComputePeChecksum(HostFile file, long long length, long long checksumField, uint32_t *checksum);

// Clears the security entry and stores the checksum of file[0..length). 0 or -1.
int ClearSignatureFields(HostFile file, long long length, const PeSignature *signature);

#endif
