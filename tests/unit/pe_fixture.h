/* pe_fixture.h: program bytes with real PE headers, and code signatures added to them the
   way signing tools add them, all built by hand so that the program's own PE code is checked
   against an independent reading of the format. */
#ifndef PACKWRIGHT_PE_FIXTURE_H
#define PACKWRIGHT_PE_FIXTURE_H

#include <stdint.h>

#include <string>

#include <gtest/gtest.h>

#include "payload/setup_format.h"
#include "tests/unit/test_support.h"

namespace pe_fixture {

using testing_support::Int32;

// Where the stub below keeps its header fields: "PE\0\0" at 0x80, the optional header after
// the 20-byte file header, its checksum at +64 and the data directory at +96, of which entry
// 4 (offset, size) locates the certificate table.
enum {
    PE_AT = 0x80,
    OPTIONAL_AT = PE_AT + 4 + 20,
    CHECKSUM_AT = OPTIONAL_AT + 64,
    DIRECTORY_COUNT_AT = OPTIONAL_AT + 92,
    SECURITY_ENTRY_AT = OPTIONAL_AT + 96 + 4 * 8
};

inline uint32_t Little32(const std::string &bytes, size_t at)
{
    return (unsigned char)bytes[at] | (unsigned char)bytes[at + 1] << 8 |
           (unsigned char)bytes[at + 2] << 16 | (uint32_t)(unsigned char)bytes[at + 3] << 24;
}

inline void Put32(std::string &bytes, size_t at, uint32_t value)
{
    bytes.replace(at, 4, Int32((int32_t)value));
}

// The PE image checksum as the format defines it: the file as 16-bit little-endian words
// (an odd last byte a word of its own), the checksum field counted as zero, added with the
// carries folded back in, plus the file's length.
inline uint32_t ReferencePeChecksum(const std::string &file)
{
    uint64_t sum = 0;
    for (size_t at = 0; at < file.size(); at += 2) {
        uint32_t word = (unsigned char)file[at] | (at + 1 < file.size() ? (unsigned char)file[at + 1] << 8 : 0);
        if (at >= CHECKSUM_AT && at < CHECKSUM_AT + 4)
            word = 0;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return (uint32_t)(((sum & 0xFFFF) + (sum >> 16)) + file.size());
}

// STUB_LENGTH bytes of a PE32 image: the headers the program reads, the rest a pattern so
// that a checksum taken over the wrong bytes shows. Its checksum is right, as the build
// stores it.
inline std::string PeStub()
{
    std::string stub(STUB_LENGTH, '\0');
    for (size_t i = 0x200; i < stub.size(); ++i)
        stub[i] = (char)(i * 7 + (i >> 9));
    stub[0] = 'M';
    stub[1] = 'Z';
    Put32(stub, 0x3C, PE_AT);
    stub.replace(PE_AT, 4, std::string("PE\0\0", 4));
    stub[PE_AT + 4] = (char)0x4C;  // i386
    stub[PE_AT + 5] = (char)0x01;
    stub[OPTIONAL_AT] = (char)0x0B;  // PE32
    stub[OPTIONAL_AT + 1] = (char)0x01;
    Put32(stub, DIRECTORY_COUNT_AT, 16);
    Put32(stub, CHECKSUM_AT, ReferencePeChecksum(stub));
    return stub;
}

// A certificate table of `size` bytes (a multiple of 8, at least 16): a WIN_CERTIFICATE
// header (length, revision 2.0, type PKCS#7) and stand-in signature bytes.
inline std::string CertificateTable(uint32_t size)
{
    std::string table = Int32((int32_t)size) + std::string("\x00\x02\x02\x00", 4);
    for (uint32_t i = table.size(); i < size; ++i)
        table += (char)(0x30 + i % 61);
    return table;
}

// `file` signed as signing tools do it: zeros up to a multiple of 8, the certificate table,
// the security entry pointing at it, and the checksum of the whole result.
inline std::string Signed(std::string file, uint32_t tableSize = 1416)
{
    file.resize((file.size() + 7) / 8 * 8, '\0');
    Put32(file, SECURITY_ENTRY_AT, (uint32_t)file.size());
    Put32(file, SECURITY_ENTRY_AT + 4, tableSize);
    file += CertificateTable(tableSize);
    Put32(file, CHECKSUM_AT, ReferencePeChecksum(file));
    return file;
}

using testing_support::SameBytes;

}  // namespace pe_fixture

#endif
