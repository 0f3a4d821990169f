/* pe_image.cpp: reads the DOS and PE headers for the security entry, and computes the PE
   checksum. Knows nothing of records. */
#include "payload/pe_image.h"

#include <string.h>


enum {
    PE_OFFSET_FIELD = 0x3C,      // DOS header: file offset of "PE\0\0"
    COFF_HEADER_SIZE = 20,
    PE32_MAGIC = 0x10B,
    PE32_PLUS_MAGIC = 0x20B,
    CHECKSUM_IN_OPTIONAL = 64,   // same place in PE32 and PE32+
    SECURITY_INDEX = 4,          // data directory entry of the certificate table
    HEADER_LIMIT = 4096,         // the headers we read lie in the first page
    CHECKSUM_BLOCK = 64 * 1024,
    SECTION_HEADER_SIZE = 40     // SizeOfRawData at 16, PointerToRawData at 20
};

static uint32_t ReadLittle32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Reads the first page into headers and finds "PE\0\0" in it. 0 with *got bytes read and
// *pe its offset; -1 when the file is not a PE image; -2 when it could not be read.
static int ReadHeaderPage(HostFile file, long long fileLength, unsigned char *headers, int *got, uint32_t *pe)
{
    if (fileLength <= 0)
        return -1;
    *got = HostSeek(file, 0) == 0 ? HostRead(file, headers, HEADER_LIMIT) : -1;
    if (*got < 0)
        return -2;
    if (*got < PE_OFFSET_FIELD + 4 || headers[0] != 'M' || headers[1] != 'Z')
        return -1;
    *pe = ReadLittle32(headers + PE_OFFSET_FIELD);
    if (*pe > (uint32_t)*got - 4 - COFF_HEADER_SIZE - 2 || memcmp(headers + *pe, "PE\0\0", 4) != 0)
        return -1;
    return 0;
}

int ReadPeHeaders(HostFile file, long long fileLength, PeSignature *signature)
{
    memset(signature, 0, sizeof *signature);
    unsigned char headers[HEADER_LIMIT];
    int got;
    uint32_t pe;
    int found = ReadHeaderPage(file, fileLength, headers, &got, &pe);
    if (found != 0)
        return found;
    uint32_t optional = pe + 4 + COFF_HEADER_SIZE;
    int magic = headers[optional] | (headers[optional + 1] << 8);
    // The data directory follows 96 bytes of PE32 fields, or 112 of PE32+ fields.
    uint32_t directory = optional + (magic == PE32_MAGIC ? 96 : magic == PE32_PLUS_MAGIC ? 112 : 0);
    uint32_t entry = directory + SECURITY_INDEX * SECURITY_ENTRY_SIZE;
    if (directory == optional || entry + SECURITY_ENTRY_SIZE > (uint32_t)got)
        return -1;
    uint32_t directoryCount = ReadLittle32(headers + directory - 4);
    signature->securityEntry = entry;
    signature->checksumField = optional + CHECKSUM_IN_OPTIONAL;
    if (directoryCount > SECURITY_INDEX) {
        signature->tableOffset = ReadLittle32(headers + entry);
        signature->tableSize = ReadLittle32(headers + entry + 4);
    }
    return 0;
}

int ComputePeChecksum(HostFile file, long long length, long long checksumField, uint32_t *checksum)
{
    static unsigned char block[CHECKSUM_BLOCK];
    uint64_t sum = 0;
    if (HostSeek(file, 0) != 0)
        return -1;
    for (long long done = 0; done < length;) {
        int want = length - done < CHECKSUM_BLOCK ? (int)(length - done) : CHECKSUM_BLOCK;
        if (HostRead(file, block, want) != want)
            return -1;
        if (want & 1)
            block[want++] = 0;
        for (int i = 0; i < want; i += 2) {
            long long at = done + i;
            if (at >= checksumField && at < checksumField + 4)
                continue;
            sum += block[i] | (block[i + 1] << 8);
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
        done += want;
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    *checksum = (uint32_t)(sum + (uint64_t)length);
    return 0;
}

int ReadPeImageEnd(HostFile file, long long fileLength, long long *imageEnd)
{
    unsigned char headers[HEADER_LIMIT];
    int got;
    uint32_t pe;
    int found = ReadHeaderPage(file, fileLength, headers, &got, &pe);
    if (found != 0)
        return found;
    // COFF header: the section count at 2, the optional header's size at 16.
    uint32_t sections = headers[pe + 6] | (headers[pe + 7] << 8);
    uint32_t optionalSize = headers[pe + 20] | (headers[pe + 21] << 8);
    uint32_t table = pe + 4 + COFF_HEADER_SIZE + optionalSize;
    if (table + sections * SECTION_HEADER_SIZE > (uint32_t)got)
        return -1;
    *imageEnd = 0;
    for (uint32_t i = 0; i < sections; ++i) {
        const unsigned char *section = headers + table + i * SECTION_HEADER_SIZE;
        long long end = (long long)ReadLittle32(section + 20) + ReadLittle32(section + 16);
        if (ReadLittle32(section + 16) > 0 && end > *imageEnd)
            *imageEnd = end;
    }
    return 0;
}
