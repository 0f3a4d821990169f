/* test_support.h: scratch folders and setup bytes built by hand for the unit tests, so
   that a mistake shared by the writer and the reader cannot hide. */
#ifndef PACKWRIGHT_TEST_SUPPORT_H
#define PACKWRIGHT_TEST_SUPPORT_H

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/run_installer.h"
#include "payload/record_text.h"
#include "payload/setup_format.h"
#include "payload/signature.h"
#include "platform/host.h"
#include "text/message_log.h"

namespace testing_support {

// A fresh, empty folder for one test, removed when it goes out of scope.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder()
    {
        static int serial;
        static const unsigned run = std::random_device()();
        path = std::filesystem::temp_directory_path() /
               ("packwright-test-" + std::to_string(run) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::string File(const std::string &name) const { return path.string() + "/" + name; }
};

// The names of what `folder` holds, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
}

inline std::string ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline std::string Int32(int32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = (char)(((uint32_t)value >> (8 * i)) & 0xFF);
    return bytes;
}

// A file opened for reading through the host, closed when it goes out of scope; `file` is
// null when it could not be opened.
struct OpenedFile {
    HostFile file;
    SetupPayload payload;
    explicit OpenedFile(const std::string &path) : file(HostOpenRead(path.c_str())) {}
    // The file opened as a setup, as OpenPayload opens one (its end -1 when it cannot be).
    const SetupPayload *Payload()
    {
        OpenPayload(file, &payload);
        return &payload;
    }
    ~OpenedFile()
    {
        if (file)
            HostClose(file);
    }
};

// A 272-byte header: name padded with zeros, length, type, two zero words (a header as
// setups written before records carried a checksum have it).
inline std::string Header(int32_t type, const std::string &name, int32_t length)
{
    std::string bytes = name;
    bytes.resize(256, '\0');
    return bytes + Int32(length) + Int32(type) + Int32(0) + Int32(0);
}

inline std::string Record(int32_t type, const std::string &name, const std::string &data)
{
    return Header(type, name, (int32_t)data.size()) + data;
}

// CRC-32 one bit at a time: slow, plain, and not the program's own table-driven code.
inline uint32_t BitwiseCrc32(const std::string &data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// A record as the writers write it: at offset 264 the CRC-32 of the header's first 264 bytes
// and the data, "CRC2" at 268.
inline std::string Written(int32_t type, const std::string &name, const std::string &data)
{
    std::string bytes = Record(type, name, data);
    bytes.replace(264, 8, Int32((int32_t)BitwiseCrc32(bytes.substr(0, 264) + data)) + "CRC2");
    return bytes;
}

// A record as older writers wrote it: the CRC-32 of the data alone, "CRC1".
inline std::string WrittenWithDataCrc(int32_t type, const std::string &name, const std::string &data)
{
    std::string bytes = Record(type, name, data);
    bytes.replace(264, 8, Int32((int32_t)BitwiseCrc32(data)) + "CRC1");
    return bytes;
}

// Stand-in program bytes: the payload starts after exactly STUB_LENGTH of them.
inline std::string Stub()
{
    return std::string(STUB_LENGTH, 'M');
}

// Loads the first record of a setup made of Stub() and `payload` as the installer loads a
// text: the text as the edit control gets it, or "<none>" when it is passed over.
inline std::string LoadFirstText(const std::string &payload)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub() + payload);
    OpenedFile setup(folder.File("setup.exe"));
    SetupPayload opened;
    SetupRecordHeader header;
    EXPECT_EQ(0, OpenPayload(setup.file, &opened));
    EXPECT_EQ(0, ReadRecordHeader(&opened, STUB_LENGTH, &header));
    char *text = LoadRecordText(&opened, STUB_LENGTH, &header);
    std::string shown = text ? text : "<none>";
    free(text);
    return shown;
}

// The interactive run of the program's own file, opened once for it as RunProgram opens it.
inline int RunOwnInstaller()
{
    HostFile own = HostOpenOwnFile();
    SetupPayload setup;
    OpenPayload(own, &setup);
    int exitCode = RunInstaller(&setup);
    if (own)
        HostClose(own);
    return exitCode;
}

inline std::string Log()
{
    return std::string(g_messageLog.text);
}

// Success when the two files are equal; otherwise the lengths and the first offset where they
// differ, rather than 100 KB of bytes.
inline ::testing::AssertionResult SameBytes(const std::string &expected, const std::string &actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    return ::testing::AssertionFailure() << "expected " << expected.size() << " bytes, got " << actual.size()
                                         << ", first difference at offset " << at;
}

}  // namespace testing_support

#endif
