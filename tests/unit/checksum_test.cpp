#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>

#include "installer/extract.h"
#include "payload/record_text.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// `record` (a whole record, header first) with the byte at data offset `at` changed.
static std::string Damaged(std::string record, size_t at)
{
    record[RECORD_HEADER_SIZE + at] ^= 0x20;
    return record;
}

// `record` with the four bytes at 268 replaced by `mark`.
static std::string Marked(std::string record, const std::string &mark)
{
    record.replace(268, 4, mark);
    return record;
}

static std::string LoadFirstText(const std::string &payload)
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

TEST(Checksum, ATextIsShownOnlyWhenItsMarkedCrcHolds)
{
    const std::string text = Written(REC_LICENSE, "", "Terms\nof use");
    std::string wrongCrc = text;
    wrongCrc[264] ^= 1;
    std::string cutShort = text.substr(0, text.size() - 1);
    const struct { const char *what; std::string record; std::string shown; } cases[] = {
        { "checksum holds", text, "Terms\r\nof use" },
        { "first byte damaged", Damaged(text, 0), "<none>" },
        { "last byte damaged", Damaged(text, 11), "<none>" },
        { "checksum field damaged", wrongCrc, "<none>" },
        { "cut short by the end of the file", cutShort, "<none>" },
        // Any other mark, zeros included, is a setup written without checksums: read as it is.
        { "no mark, wrong checksum", Marked(Damaged(text, 0), std::string(4, '\0')), "terms\r\nof use" },
        { "lower-case mark", Marked(Damaged(text, 0), "crc1"), "terms\r\nof use" },
        { "another version's mark", Marked(Damaged(text, 0), "CRC2"), "terms\r\nof use" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown, LoadFirstText(c.record)) << c.what;
}

struct ChecksumExtract : ::testing::Test {
    ScratchFolder folder;
    std::string installFolder;
    FileList files = {};
    void SetUp() override
    {
        std::filesystem::create_directories(folder.path / "install");
        installFolder = folder.File("install") + "/";
        ResetFakeDialogs();
        ClearMessageLog();
    }
    // Extracts `payload` with every one of its `count` files picked.
    void ExtractAll(const std::string &payload, int count)
    {
        WriteBytes(folder.File("setup.exe"), Stub() + payload);
        for (int i = 0; i < count; ++i)
            files.entries[i].selected = 1;
        OpenedFile setup(folder.File("setup.exe"));
        EXPECT_EQ(0, ExtractPayload(setup.file, installFolder.c_str(), &files, count));
    }
    std::vector<std::string> Listing()
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder.path / "install"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ChecksumExtract, AFileWhoseBytesDoNotMatchItsCrcIsNotInstalled)
{
    // keep.pdb is already there, queued by an earlier setup: a damaged copy must not cost it.
    WriteBytes(installFolder + "keep.pdb", "OLD KEEP");
    std::string big(70000, 'b');
    ExtractAll(Written(REC_FILE, "good.prc", "GOOD") + Damaged(Written(REC_FILE, "bad.prc", "BAD!"), 3) +
                   Damaged(Written(REC_FILE, "keep.pdb", "NEW KEEP"), 0) +
                   Damaged(Written(REC_FILE, "big.pdb", big), 69999) +
                   Marked(Damaged(Written(REC_FILE, "old.pdb", "OLD!"), 0), std::string(4, '\0')),
               5);
    EXPECT_EQ("good.prc (installed)\r\r\n"
              "Could not install file: bad.prc\r\r\n"
              "Could not install file: keep.pdb\r\r\n"
              "Could not install file: big.pdb\r\r\n"
              "old.pdb (installed)\r\r\n",
              Log());
    EXPECT_EQ(std::vector<std::string>({ "good.prc", "keep.pdb", "old.pdb" }), Listing()) << "nothing else, no temporary file";
    EXPECT_EQ("GOOD", ReadBytes(installFolder + "good.prc"));
    EXPECT_EQ("OLD KEEP", ReadBytes(installFolder + "keep.pdb"));
    EXPECT_EQ("oLD!", ReadBytes(installFolder + "old.pdb")) << "unmarked: installed as stored, as before";
}

TEST_F(ChecksumExtract, ADamagedInformationTextIsPassedOverAndTheFilesAfterItInstalled)
{
    ExtractAll(Damaged(Written(REC_INFORMATION, "", "info A"), 2) + Written(REC_FILE, "one.prc", "ONE") +
                   Written(REC_INFORMATION, "", "info B"),
               1);
    ASSERT_EQ(1u, g_fakeDialogs.shown.size());
    EXPECT_EQ("info B", g_fakeDialogs.shown[0].text);
    EXPECT_EQ("one.prc (installed)\r\r\n", Log());
}
