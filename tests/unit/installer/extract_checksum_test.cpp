#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>

#include "installer/extract.h"
#include "payload/record_text.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/extract_fixture.h"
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

// `record` with the header byte at `at` changed.
static std::string HeaderChanged(std::string record, size_t at, char to)
{
    record[at] = to;
    return record;
}

TEST(Checksum, ATextIsShownOnlyWhenItsMarkedCrcHolds)
{
    const std::string text = Written(REC_LICENSE, "", "Terms\nof use");
    std::string wrongCrc = text;
    wrongCrc[264] ^= 1;
    std::string cutShort = text.substr(0, text.size() - 1);
    const std::string older = WrittenWithDataCrc(REC_LICENSE, "", "Terms\nof use");
    const struct { const char *what; std::string record; std::string shown; } cases[] = {
        { "checksum holds", text, "Terms\r\nof use" },
        { "first byte damaged", Damaged(text, 0), "<none>" },
        { "last byte damaged", Damaged(text, 11), "<none>" },
        { "checksum field damaged", wrongCrc, "<none>" },
        { "cut short by the end of the file", cutShort, "<none>" },
        // The header is covered too: its length and its name.
        { "length one short", HeaderChanged(text, 256, 11), "<none>" },
        { "a name given to a text", HeaderChanged(text, 0, 'x'), "<none>" },
        // Older writers' mark covers the data alone, and is checked as it always was.
        { "data checksum holds", older, "Terms\r\nof use" },
        { "data checksum, byte damaged", Damaged(older, 0), "<none>" },
        { "data checksum, name changed", HeaderChanged(older, 0, 'x'), "Terms\r\nof use" },
        // Any other mark, zeros included, is a setup written without checksums: read as it is.
        { "no mark, wrong checksum", Marked(Damaged(text, 0), std::string(4, '\0')), "terms\r\nof use" },
        { "lower-case mark", Marked(Damaged(text, 0), "crc2"), "terms\r\nof use" },
        { "another version's mark", Marked(Damaged(text, 0), "CRC3"), "terms\r\nof use" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown, LoadFirstText(c.record)) << c.what;
}

// Every index below `count`: all files picked.
static std::vector<int> AllOf(int count)
{
    std::vector<int> all;
    for (int i = 0; i < count; ++i)
        all.push_back(i);
    return all;
}

TEST_F(ExtractFixture, AFileWhoseBytesDoNotMatchItsCrcIsNotInstalled)
{
    // keep.pdb is already there, queued by an earlier setup: a damaged copy must not cost it.
    WriteBytes(installFolder + "keep.pdb", "OLD KEEP");
    std::string big(70000, 'b');
    Extract(Written(REC_FILE, "good.prc", "GOOD") + Damaged(Written(REC_FILE, "bad.prc", "BAD!"), 3) +
                Damaged(Written(REC_FILE, "keep.pdb", "NEW KEEP"), 0) +
                Damaged(Written(REC_FILE, "big.pdb", big), 69999) +
                Marked(Damaged(Written(REC_FILE, "old.pdb", "OLD!"), 0), std::string(4, '\0')),
            AllOf(5), 5);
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

// A file record whose type byte was flipped from 4 to 2 reads as an information text: its
// checksum, which covers the type, keeps it from being shown; the files after it install.
TEST_F(ExtractFixture, ARecordWhoseTypeWasChangedIsNeitherShownNorInstalled)
{
    std::string flipped = Written(REC_FILE, "", "Shown as a text?");
    flipped[260] = REC_INFORMATION;
    std::string older = WrittenWithDataCrc(REC_INFORMATION, "", "older text");
    Extract(flipped + older + Written(REC_FILE, "one.prc", "ONE"), AllOf(1), 1);
    ASSERT_EQ(1u, g_fakeDialogs.shown.size());
    EXPECT_EQ("older text", g_fakeDialogs.shown[0].text);
    EXPECT_EQ("one.prc (installed)\r\r\n", Log());
}

TEST_F(ExtractFixture, ADamagedInformationTextIsPassedOverAndTheFilesAfterItInstalled)
{
    Extract(Damaged(Written(REC_INFORMATION, "", "info A"), 2) + Written(REC_FILE, "one.prc", "ONE") +
                Written(REC_INFORMATION, "", "info B"), AllOf(1), 1);
    ASSERT_EQ(1u, g_fakeDialogs.shown.size());
    EXPECT_EQ("info B", g_fakeDialogs.shown[0].text);
    EXPECT_EQ("one.prc (installed)\r\r\n", Log());
}
