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
    CHECKSUM_BLOCK = 64 * 1024
};

static uint32_t ReadLittle32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

int ReadPeHeaders(HostFile file, long long fileLength, PeSignature *signature)
{
    memset(signature, 0, sizeof *signature);
    unsigned char headers[HEADER_LIMIT];
    if (fileLength <= 0)
        return -1;
    int got = HostSeek(file, 0) == 0 ? HostRead(file, headers, sizeof headers) : -1;
    if (got < 0)
        return -2;
    if (got < PE_OFFSET_FIELD + 4 || headers[0] != 'M' || headers[1] != 'Z')
        return -1;
    uint32_t pe = ReadLittle32(headers + PE_OFFSET_FIELD);
    uint32_t optional = pe + 4 + COFF_HEADER_SIZE;
    if (pe > (uint32_t)got - 4 - COFF_HEADER_SIZE - 2 || memcmp(headers + pe, "PE\0\0", 4) != 0)
        return -1;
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
