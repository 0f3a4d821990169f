#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include "payload/record_text.h"
#include "payload/scan.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

struct ScanResult {
    int result;
    int count;
    long long licenceOffset;
    FileList files;
};

static ScanResult Scan(const std::string &payload)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub() + payload);
    ScanResult scan = {};
    ClearMessageLog();
    OpenedFile setup(folder.File("setup.exe"));
    scan.result = ScanPayload(setup.Payload(), &scan.files, &scan.count, MAX_FILE_ENTRIES, &scan.licenceOffset);
    return scan;
}

TEST(ScanPayload, ListsFilesInOrderAndFindsTheFirstLicence)
{
    // Two licences and an agreement record lie between the files, so the list must skip other
    // types and the second licence must not replace the first.
    std::string payload = Record(REC_FILE, "a.prc", "AAAA") + Record(REC_LICENSE, "", "first") +
                          Record(REC_AGREE, "", "") + Record(REC_INFORMATION, "", "info") +
                          Record(REC_LICENSE, "", "second") + Record(REC_FILE, "b.pdb", "");
    ScanResult scan = Scan(payload);
    EXPECT_EQ(0, scan.result);
    ASSERT_EQ(2, scan.count);
    EXPECT_STREQ("a.prc", scan.files.entries[0].name);
    EXPECT_STREQ("b.pdb", scan.files.entries[1].name);
    // The offset is that of the licence's header, not its text: a 272-byte header and the 4 bytes
    // of "AAAA" come before it.
    EXPECT_EQ(STUB_LENGTH + 272 + 4, scan.licenceOffset);
    EXPECT_EQ(0, scan.files.entries[0].selected);
}

TEST(ScanPayload, WithoutALicenceTheOffsetStaysMinusOne)
{
    ScanResult scan = Scan(Record(REC_FILE, "a.prc", "x"));
    EXPECT_EQ(1, scan.count);
    EXPECT_EQ(-1, scan.licenceOffset);
}

TEST(ScanPayload, ListsOnlyTheFirstHundredFiles)
{
    std::string payload;
    // Makes f0 to f100. Entry 99 is f99, f100 is left out, and the licence behind it must still be
    // found.
    for (int i = 0; i < 101; ++i)
        payload += Record(REC_FILE, "f" + std::to_string(i) + ".prc", "d");
    payload += Record(REC_LICENSE, "", "late licence");
    ScanResult scan = Scan(payload);
    EXPECT_EQ(100, scan.count);
    EXPECT_STREQ("f99.prc", scan.files.entries[99].name);
    EXPECT_GT(scan.licenceOffset, 0) << "the walk goes on past the hundredth file";
}

TEST(ScanPayload, EndsTheWalkAtDamagedOrTruncatedHeaders)
{
    const std::string good = Record(REC_FILE, "good.prc", "data");
    // A header that is complete but has a bad length is still listed, which gives 2; one cut at
    // 100 bytes is not, which gives 1. The good record after the bad lengths would make the count
    // 3 if the walk went on.
    const struct { const char *what; std::string payload; int count; } cases[] = {
        { "file ends inside a header", good + Header(REC_FILE, "cut.prc", 0).substr(0, 100), 1 },
        { "data runs past the end", good + Header(REC_FILE, "long.prc", 1000) + "abc", 2 },
        // -272 would point back at the same header and loop for ever.
        { "negative length", good + Header(REC_FILE, "neg.prc", -272) + good, 2 },
        { "length overflows the offset", good + Header(REC_FILE, "huge.prc", 0x7FFFFFFF) + good, 2 },
    };
    for (const auto &c : cases) {
        ScanResult scan = Scan(c.payload);
        EXPECT_EQ(c.count, scan.count) << c.what;
    }
}

TEST(ScanPayload, CutsANameWithoutItsNulAt255Characters)
{
    // 256 characters leave no room for a NUL in the name field, so the last one gives way to the
    // terminator in the list.
    std::string header = Header(REC_FILE, std::string(256, 'n'), 0);
    ScanResult scan = Scan(header);
    ASSERT_EQ(1, scan.count);
    EXPECT_EQ(std::string(255, 'n'), scan.files.entries[0].name);
}

TEST(ScanPayload, AnUnreadableSetupLogsAndLeavesAnEmptyList)
{
    FileList files;
    int count = 7;
    long long licence = 7;
    ClearMessageLog();
    OpenedFile setup("no/such/setup.exe");
    EXPECT_EQ(-1, ScanPayload(setup.Payload(), &files, &count, MAX_FILE_ENTRIES, &licence));
    EXPECT_EQ(0, count);
    EXPECT_EQ(-1, licence);
    EXPECT_EQ("Error in setup file.\r\r\n", Log());
}

// Loads a text record's data the way the installer does: from just after its header.
static std::string LoadText(const std::string &data, long long length)
{
    // The header takes the length as given rather than the data's size, which lets a case claim 10
    // bytes and supply 3.
    return LoadFirstText(Header(REC_INFORMATION, "", (int32_t)length) + data);
}

TEST(LoadRecordText, ShowsTextsReadyForTheEditControl)
{
    const struct { const char *what; std::string data; long long length; std::string shown; } cases[] = {
        { "line feeds become CR LF", "a\nb\n", 4, "a\r\nb\r\n" },
        { "a lone CR stays", "a\rb", 3, "a\rb" },
        { "empty text", "", 0, "" },
        { "cut short by the end of the file", "abc", 10, "abc" },
        { "shown up to a NUL", std::string("ab\0cd", 5), 5, "ab" },
        { "negative length is passed over", "abc", -1, "<none>" },
        { "absurd length is passed over", "abc", 0x7FFFFFFF, "<none>" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown, LoadText(c.data, c.length)) << c.what;
}
