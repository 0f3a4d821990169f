#include <gtest/gtest.h>

#include "tests/unit/install_checks.h"

using namespace testing_support;

namespace {

struct Part {
    int32_t type;
    std::string name;
    std::string data;
};

// A licence, an information text and three files, as a setup holds them.
const Part kParts[] = {
    { REC_LICENSE, "", "Use it as you like.\n" },
    { REC_INFORMATION, "", "Synchronise to finish.\n" },
    { REC_FILE, "one.prc", std::string("\0\1one\n\xff", 7) },
    { REC_FILE, "two.pdb", "TWO two TWO" },
    { REC_FILE, "three.pqa", "3" },
};

// The records built by `record` (Written, or Record for the format without checksums).
std::string Payload(std::string (*record)(int32_t, const std::string &, const std::string &))
{
    std::string payload;
    for (const Part &part : kParts)
        payload += record(part.type, part.name, part.data);
    return payload;
}

// What installing the payload cut after `cut` bytes must log and leave: a file whose header is
// cut is not listed; one whose data is cut is reported not installed and leaves nothing.
void ExpectedAfterCut(size_t cut, std::string *log, std::map<std::string, std::string> *files)
{
    size_t start = 0;
    for (const Part &part : kParts) {
        size_t end = start + RECORD_HEADER_SIZE + part.data.size();
        if (part.type == REC_FILE && start + RECORD_HEADER_SIZE <= cut) {
            if (end <= cut) {
                *log += part.name + " (installed)\r\r\n";
                (*files)[part.name] = part.data;
            } else {
                *log += "Could not install file: " + part.name + "\r\r\n";
            }
        }
        start = end;
    }
}

}  // namespace

TEST(InstallSweep, ASetupCutAtAnyByteInstallsOnlyItsWholeFiles)
{
    const struct { const char *format; std::string payload; } formats[] = {
        { "with checksums", Payload(Written) },
        { "without checksums", Payload(Record) },
    };
    InstallScene scene;
    for (const auto &format : formats) {
        // From the whole setup down, each copy cut one byte shorter than the last.
        WriteBytes(scene.setup, Stub() + format.payload);
        for (size_t cut = format.payload.size() + 1; cut-- > 0;) {
            scene.Prepare();
            std::string log = scene.InstallCut(cut);
            std::string expectedLog;
            std::map<std::string, std::string> expectedFiles;
            ExpectedAfterCut(cut, &expectedLog, &expectedFiles);
            EXPECT_EQ(expectedLog, log) << format.format << ", cut after " << cut;
            // Nothing else: no partial file, no temporary file.
            EXPECT_EQ(expectedFiles, scene.Contents()) << format.format << ", cut after " << cut;
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(InstallSweep, NoFileWithAFlippedBitInItsDataOrChecksumIsInstalled)
{
    const std::string data("Palm\0\xff\x10z", 8);
    const std::string record = Written(REC_FILE, "flip.pdb", data);
    InstallScene scene;
    scene.Prepare();
    ASSERT_EQ("flip.pdb (installed)\r\r\n", scene.Install(record)) << "the record unflipped";
    std::vector<size_t> bytes = { 264, 265, 266, 267 };  // the checksum field
    for (size_t at = RECORD_HEADER_SIZE; at < record.size(); ++at)
        bytes.push_back(at);
    for (size_t at : bytes)
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = record;
            flipped[at] = (char)(flipped[at] ^ (1 << bit));
            scene.Prepare();
            EXPECT_EQ("Could not install file: flip.pdb\r\r\n", scene.Install(flipped)) << "byte " << at << " bit " << bit;
            EXPECT_TRUE(scene.Contents().empty()) << "byte " << at << " bit " << bit;
        }
}

// A damaged keep.pdb is ChecksumExtract's case.
TEST(InstallSweep, AFileThatCannotBeInstalledLeavesTheOneThereAsItWas)
{
    using Files = std::map<std::string, std::string>;
    const Files waiting = { { "keep.pdb", "OLD KEEP" } };
    const std::string failed = "Could not install file: keep.pdb\r\r\n";
    const struct { const char *what; Files before; std::string payload; std::string log; Files after; } cases[] = {
        { "keep.pdb waiting, its record cut short", waiting,
          Written(REC_FILE, "keep.pdb", "NEW KEEP DATA").substr(0, 280), failed, waiting },
        { "the same without checksums", waiting, Record(REC_FILE, "keep.pdb", "NEW KEEP DATA").substr(0, 280), failed, waiting },
        { "a whole x.pdb, then a cut one", {},
          Written(REC_FILE, "x.pdb", "first") + Written(REC_FILE, "x.pdb", "second").substr(0, 275),
          "x.pdb (installed)\r\r\nCould not install file: x.pdb\r\r\n", { { "x.pdb", "first" } } },
        { "the same without checksums", {},
          Record(REC_FILE, "x.pdb", "first") + Record(REC_FILE, "x.pdb", "second").substr(0, 275),
          "x.pdb (installed)\r\r\nCould not install file: x.pdb\r\r\n", { { "x.pdb", "first" } } },
    };
    InstallScene scene;
    for (const auto &c : cases) {
        scene.Prepare(c.before);
        EXPECT_EQ(c.log, scene.Install(c.payload)) << c.what;
        EXPECT_EQ(c.after, scene.Contents()) << c.what;
    }
}
