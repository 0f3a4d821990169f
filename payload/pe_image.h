/* pe_image.h: the few facts of the program's PE headers that a setup depends on: the
   security entry, which says where a code signature's certificate table is, and the header
   checksum. What they mean for the records is signature.h's business. */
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

// Where the data of the file's sections ends: the furthest PointerToRawData plus
// SizeOfRawData of a section with data. 0 with *imageEnd set; -1 when the file is not a PE
// image or its section table lies beyond the first page; -2 when it could not be read.
int ReadPeImageEnd(HostFile file, long long fileLength, long long *imageEnd);

// The PE checksum of file[0..length), the 4 bytes at `checksumField` counted as zero.
// 0 with *checksum set, -1 on a read error.
int ComputePeChecksum(HostFile file, long long length, long long checksumField, uint32_t *checksum);

#endif
