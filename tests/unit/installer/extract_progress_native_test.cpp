#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "installer/extract.h"
#include "payload/byte_copy.h"
#include "payload/scan.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/extract_fixture.h"
#include "tests/unit/test_support.h"
#include "ui/dialogs.h"

using namespace testing_support;

// Each clock reading 200 ms after the last: every copied block then seems slow, as on a
// slow disk, and the extraction runs long enough for its window.
struct SlowExtraction : ExtractFixture {
    const std::string big = std::string(3 * COPY_BLOCK_SIZE + 5, 'B');
    const std::string payload = Record(REC_FILE, "big.pdb", big) + Record(REC_FILE, "skipped.prc", "SKIP") +
                                Record(REC_INFORMATION, "", "info") + Record(REC_FILE, "small.prc", "SMALL");
    void SetUp() override
    {
        ExtractFixture::SetUp();
        files.entries[0].length = (int)big.size();
        files.entries[1].length = 4;
        files.entries[2].length = 5;
        g_fakeTickStep = 200;
    }
    void TearDown() override { g_fakeTickStep = 0; }
    void Run(int progress)
    {
        WriteBytes(folder.File("setup.exe"), Stub() + payload);
        files.entries[0].selected = files.entries[2].selected = 1;
        OpenedFile setup(folder.File("setup.exe"));
        EXPECT_EQ(0, ExtractPayload(setup.Payload(), installFolder.c_str(), &files, 3, ShowFakeDialogText, nullptr, progress));
        EXPECT_EQ(big, ReadBytes(installFolder + "big.pdb"));
        EXPECT_EQ("SMALL", ReadBytes(installFolder + "small.prc"));
        EXPECT_EQ((std::vector<std::string>{ "big.pdb", "small.prc" }), Listing());
        EXPECT_EQ("big.pdb (installed)\r\r\nsmall.prc (installed)\r\r\n", Log());
    }
};

TEST_F(SlowExtraction, ShowsTheFileAndTheBytesWrittenOfThePickedAndClosesAtTheEnd)
{
    Run(EXTRACT_SHOW_PROGRESS);
    const int total = (int)big.size() + 5;
    ASSERT_FALSE(g_fakeDialogs.progress.empty());
    int done = 0;
    for (const FakeProgress &shown : g_fakeDialogs.progress) {
        EXPECT_EQ(total, shown.total) << "the bytes picked, the file not picked left out";
        EXPECT_GE(shown.done, done) << "the bar only moves forward";
        EXPECT_LE(shown.done, total);
        done = shown.done;
    }
    EXPECT_EQ("big.pdb", g_fakeDialogs.progress.front().name);
    EXPECT_EQ("small.prc", g_fakeDialogs.progress.back().name);
    EXPECT_EQ((int)big.size(), g_fakeDialogs.progress.back().done) << "shown as the small file starts";
    EXPECT_GT(g_fakeDialogs.messagePumps, 0);
    ASSERT_EQ(1u, g_fakeDialogs.shown.size());
    EXPECT_TRUE(g_fakeDialogs.shown[0].withProgress) << "the information text comes over the window";
    EXPECT_EQ(1, g_fakeDialogs.progressCloses);
    EXPECT_FALSE(g_fakeDialogs.progressOpen);
}

TEST_F(SlowExtraction, ARunWithoutProgressShowsNoWindowAndHandlesNoMessages)
{
    Run(EXTRACT_NO_PROGRESS);
    EXPECT_TRUE(g_fakeDialogs.progress.empty());
    EXPECT_EQ(0, g_fakeDialogs.messagePumps);
    EXPECT_EQ(0, g_fakeDialogs.progressCloses);
}

// The last record's header may claim up to 2^31 - 1 bytes that the setup does not hold; with
// the files before it, the picked lengths as listed then pass what an int holds.
TEST_F(SlowExtraction, ABarOverMoreBytesThanAnIntHoldsKeepsItsShare)
{
    const int32_t claimed = 0x7FFFFF00;
    WriteBytes(folder.File("setup.exe"), Stub() + Record(REC_FILE, "big.pdb", big) + Header(REC_FILE, "cut.pdb", claimed));
    OpenedFile setup(folder.File("setup.exe"));
    int count = 0;
    long long licence;
    ASSERT_EQ(0, ScanPayload(setup.Payload(), &files, &count, MAX_FILE_ENTRIES, &licence));
    ASSERT_EQ(2, count);
    files.entries[0].selected = files.entries[1].selected = 1;
    EXPECT_EQ(-1, ExtractPayload(setup.Payload(), installFolder.c_str(), &files, count, ShowFakeDialogText, nullptr,
                                 EXTRACT_SHOW_PROGRESS));
    EXPECT_EQ("big.pdb (installed)\r\r\nCould not install file: cut.pdb\r\r\n", Log());
    ASSERT_FALSE(g_fakeDialogs.progress.empty());
    // Each bar shows the share of the picked bytes written: whole blocks of big.pdb, or all of it.
    const double picked = (double)big.size() + claimed;
    for (const FakeProgress &shown : g_fakeDialogs.progress) {
        ASSERT_GT(shown.total, 0);
        EXPECT_LE(shown.done, shown.total);
        long long written = std::llround(picked * shown.done / shown.total);
        EXPECT_TRUE(std::llabs(written - (long long)big.size()) <= 2 || written % COPY_BLOCK_SIZE <= 2 ||
                    written % COPY_BLOCK_SIZE >= COPY_BLOCK_SIZE - 2)
            << shown.done << " of " << shown.total << " stands for " << written << " bytes";
    }
}
