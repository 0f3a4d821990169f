/* fuzz_support.h: what the fuzz targets check the core against, written apart from it: a
   walk over record bytes, the CRC-32, the file-name rule, a stand-in program whose
   signature fields a target can set, and scratch folders on the fastest file system. */
#ifndef PACKWRIGHT_FUZZ_SUPPORT_H
#define PACKWRIGHT_FUZZ_SUPPORT_H

#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace fuzz_support {

enum { STUB_BYTES = 102400, HEADER_BYTES = 272, NAME_BYTES = 256, TYPE_LICENCE = 1, TYPE_INFORMATION = 2,
       TYPE_FILE = 4, TYPE_BRANDING = 5, TYPE_TITLE = 6 };

// Stops the run with what went wrong; libFuzzer keeps the input that did it.
[[noreturn]] inline void Fail(const std::string &what)
{
    fprintf(stderr, "\nFUZZ CHECK FAILED: %s\n", what.c_str());
    abort();
}

inline void Check(bool holds, const std::string &what)
{
    if (!holds)
        Fail(what);
}

inline uint32_t Little32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

// CRC-32 as zlib computes it, one table look-up per byte.
inline uint32_t Crc32(const unsigned char *data, size_t length)
{
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

enum { CHECKED_HEADER_BYTES = 264 };

// Which checksum the four bytes at offset 268 of `header` announce: 2 for "CRC2" (the
// header's first 264 bytes, then the data), 1 for "CRC1" (the data alone), 0 for none.
inline int ChecksumMark(const unsigned char *header)
{
    return memcmp(header + 268, "CRC2", 4) == 0 ? 2 : memcmp(header + 268, "CRC1", 4) == 0 ? 1 : 0;
}

// Whether `data` after `header` matches the header's checksum of kind `mark` (not 0). The
// name's last byte counts as zero: a name is cut at 255 bytes, so that byte is always its NUL.
inline bool ChecksumHolds(const unsigned char *header, int mark, const std::string &data)
{
    std::string covered = mark == 2 ? std::string((const char *)header, CHECKED_HEADER_BYTES) + data : data;
    if (mark == 2)
        covered[NAME_BYTES - 1] = '\0';
    return Crc32((const unsigned char *)covered.data(), covered.size()) == Little32(header + 264);
}

// One record as the bytes say, read without the core's code.
struct Record {
    long long offset;
    std::string name;      // up to the first NUL, at most 255 bytes
    int32_t length;
    int32_t type;
    int mark;              // ChecksumMark of the header
    std::string header;    // the header's bytes as stored
    bool whole;            // all `length` data bytes lie before the end
    std::string data;      // the data bytes, when whole
    bool Holds(const std::string &bytes) const
    {
        return ChecksumHolds((const unsigned char *)header.data(), mark, bytes);
    }
    bool Sound() const { return whole && (!mark || Holds(data)); }
};

// The records of bytes[begin, end): each header must lie wholly before `end`. A record with a
// negative length, or one that reaches past 2^31 - 1, is the last (it is listed, and its data
// is never whole when negative).
inline std::vector<Record> Walk(const std::string &bytes, long long begin, long long end)
{
    std::vector<Record> records;
    const unsigned char *base = (const unsigned char *)bytes.data();
    for (long long at = begin; at + HEADER_BYTES <= end;) {
        Record r;
        r.offset = at;
        r.name.assign((const char *)base + at, strnlen((const char *)base + at, NAME_BYTES - 1));
        r.length = (int32_t)Little32(base + at + 256);
        r.type = (int32_t)Little32(base + at + 260);
        r.mark = ChecksumMark(base + at);
        r.header = bytes.substr((size_t)at, HEADER_BYTES);
        long long next = at + HEADER_BYTES + r.length;
        r.whole = r.length >= 0 && next <= end;
        if (r.whole)
            r.data = bytes.substr((size_t)(at + HEADER_BYTES), (size_t)r.length);
        records.push_back(r);
        if (r.length < 0 || next > 0x7FFFFFFFLL)
            break;
        at = next;
    }
    return records;
}

// Whether Windows would open `name` as a plain file inside a folder (its documented rules on
// file names, devices included, in the ANSI code page: 0xB9, 0xB2, 0xB3 are the superscript
// digits that also make COM and LPT device names).
// A name as a log entry shows it: each control character (1 to 31, 127) as '?'.
inline std::string Logged(std::string name)
{
    for (char &c : name)
        if ((c > 0 && c < 32) || c == 127)
            c = '?';
    return name;
}

inline bool PlainName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 32 || std::string("<>:\"/\\|?*").find((char)c) != std::string::npos)
            return false;
    if (name.back() == '.' || name.back() == ' ')
        return false;
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char &c : base)
        c = (char)toupper((unsigned char)c);
    static const char *const devices[] = { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
    for (const char *device : devices)
        if (base == device)
            return false;
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)) {
        unsigned char digit = (unsigned char)base[3];
        if ((digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3)
            return false;
    }
    return true;
}

// A stand-in program of STUB_BYTES: DOS and PE32 headers whose security entry (data directory
// 4, at 0x118) holds `tableOffset` and `tableSize`, the rest filler.
inline std::string Stub(uint32_t tableOffset, uint32_t tableSize)
{
    std::string stub(STUB_BYTES, 'M');
    auto put32 = [&stub](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            stub[at + i] = (char)(value >> (8 * i));
    };
    stub.replace(0, 2, "MZ");
    put32(0x3C, 0x80);
    stub.replace(0x80, 4, std::string("PE\0\0", 4));
    stub[0x98] = 0x0B;  // optional header magic 0x10B: PE32
    stub[0x99] = 0x01;
    put32(0xF4, 16);    // data directory entries
    put32(0xD8, 0);     // checksum
    put32(0x118, tableOffset);
    put32(0x11C, tableSize);
    return stub;
}

// Where the core must stop reading the records of `payload` (the bytes after the program's):
// the certificate table's start when the entry names one that starts at or after the
// program's bytes and ends where the file ends, and no record whose header lies wholly before
// the table has data that runs across its start; else the end of the file. A header that the
// table's start cuts off, like any bytes too few for a header, leaves the table standing.
inline long long PayloadEndOf(const std::string &payload, uint32_t tableOffset, uint32_t tableSize,
                              long long fileLength)
{
    if (!(tableSize > 0 && tableOffset >= STUB_BYTES && (long long)tableOffset + tableSize == fileLength))
        return fileLength;
    const long long table = tableOffset - STUB_BYTES;
    const std::vector<Record> records = Walk(payload, 0, table);
    if (!records.empty()) {
        const Record &last = records.back();
        if (last.offset + HEADER_BYTES + (long long)last.length > table)
            return fileLength;
    }
    return tableOffset;
}

inline std::string ReadFile(const std::string &path)
{
    std::string bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && status.st_size > 0) {
        bytes.resize((size_t)status.st_size);
        bytes.resize(fread(&bytes[0], 1, bytes.size(), file));
    }
    fclose(file);
    return bytes;
}

inline void WriteFile(const std::string &path, const std::string &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    Check(file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(), "cannot write " + path);
    fclose(file);
}

// The entries of a folder, "." and ".." left out.
inline std::vector<std::string> List(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    Check(dir != nullptr, "cannot list " + folder);
    while (dirent *entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

// Removes every plain file of a folder (the targets write no subfolders).
inline void Empty(const std::string &folder)
{
    for (const std::string &name : List(folder))
        Check(unlink((folder + "/" + name).c_str()) == 0, "cannot remove " + name);
}

// A scratch folder of this process, on tmpfs when there is one, made once.
inline std::string ScratchRoot(const char *target)
{
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    std::string root = std::string(base) + "/packwright-fuzz-" + target + "-" + std::to_string(getpid());
    mkdir(root.c_str(), 0700);
    Empty(root);
    return root;
}

// The stand-in program in a scratch folder of the target's own, open for writing, so that
// each input rewrites only the bytes after it; removed when the process ends.
struct ScratchSetup {
    std::string root;
    std::string path;
    int descriptor;
};

inline ScratchSetup &TheScratchSetup()
{
    static ScratchSetup setup = { "", "", -1 };
    return setup;
}

inline void RemoveScratchSetup()
{
    unlink(TheScratchSetup().path.c_str());
    rmdir(TheScratchSetup().root.c_str());
}

// Makes the scratch setup once, for LLVMFuzzerInitialize; its path.
inline const std::string &MakeScratchSetup(const char *target)
{
    ScratchSetup &setup = TheScratchSetup();
    setup.root = ScratchRoot(target);
    setup.path = setup.root + "/setup.exe";
    WriteFile(setup.path, Stub(0, 0));
    setup.descriptor = open(setup.path.c_str(), O_RDWR);
    Check(setup.descriptor >= 0, "cannot open the scratch setup");
    atexit(RemoveScratchSetup);
    return setup.path;
}

// Makes the scratch setup the stand-in program followed by `payload`.
inline void WriteScratchPayload(const std::string &payload)
{
    int descriptor = TheScratchSetup().descriptor;
    Check(pwrite(descriptor, payload.data(), payload.size(), STUB_BYTES) == (ssize_t)payload.size() &&
              ftruncate(descriptor, STUB_BYTES + (off_t)payload.size()) == 0,
          "cannot write the scratch setup");
}

}  // namespace fuzz_support

#endif
