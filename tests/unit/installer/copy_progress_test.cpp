#include <gtest/gtest.h>

#include "installer/copy_progress.h"
#include "tests/fakes/fakes.h"

// A copy of 100 bytes started at `start`, fed `steps` of (bytes, clock); then what the
// window showed (done per ShowCopyProgress) and how often the messages were handled.
struct Step {
    int bytes;
    unsigned now;
};

static CopyProgress RunSteps(unsigned start, std::initializer_list<Step> steps, int enabled = 1)
{
    ResetFakeDialogs();
    CopyProgress progress;
    StartCopyProgress(&progress, enabled, 100, start);
    progress.name = "big.pdb";
    for (const Step &step : steps)
        NoteCopyProgress(&progress, step.bytes, step.now);
    return progress;
}

static std::vector<int> ShownDone()
{
    std::vector<int> done;
    for (const FakeProgress &shown : g_fakeDialogs.progress) {
        EXPECT_EQ("big.pdb", shown.name);
        EXPECT_EQ(100, shown.total);
        done.push_back(shown.done);
    }
    return done;
}

TEST(CopyProgress, ShowsAfterHalfASecondThenUpdatesAtMostFourTimesASecond)
{
    // 499 ms in: nothing. 500: shown and handled. 100 ms later the messages are handled
    // again, but the window waits for its 250 ms.
    RunSteps(1000, { { 10, 1100 }, { 10, 1499 }, { 10, 1500 }, { 10, 1599 }, { 10, 1600 },
                     { 10, 1699 }, { 10, 1750 }, { 10, 1760 } });
    EXPECT_EQ((std::vector<int>{ 30, 70 }), ShownDone());
    EXPECT_EQ(3, g_fakeDialogs.messagePumps) << "at 1500, 1600 and 1750";
    EXPECT_EQ(0, g_fakeDialogs.progressCloses);
}

TEST(CopyProgress, ACopyDoneSoonerShowsNothingAndHandlesNoMessages)
{
    CopyProgress progress = RunSteps(1000, { { 50, 1200 }, { 50, 1499 } });
    EndCopyProgress(&progress);
    EXPECT_TRUE(g_fakeDialogs.progress.empty());
    EXPECT_EQ(0, g_fakeDialogs.messagePumps);
    EXPECT_EQ(0, g_fakeDialogs.progressCloses) << "no window to close";
    EXPECT_EQ(100, progress.done);
}

TEST(CopyProgress, NeverShowsWhenNotEnabled)
{
    CopyProgress progress = RunSteps(0, { { 50, 600 }, { 50, 5000 } }, 0);
    EndCopyProgress(&progress);
    EXPECT_TRUE(g_fakeDialogs.progress.empty());
    EXPECT_EQ(0, g_fakeDialogs.messagePumps);
    EXPECT_EQ(0, g_fakeDialogs.progressCloses);
}

TEST(CopyProgress, EndClosesTheWindowOnce)
{
    CopyProgress progress = RunSteps(0, { { 50, 600 } });
    EndCopyProgress(&progress);
    EndCopyProgress(&progress);
    EXPECT_EQ(1, g_fakeDialogs.progressCloses);
    EXPECT_FALSE(g_fakeDialogs.progressOpen);
}

TEST(CopyProgress, TimeInADialogTheUserAnswersDoesNotCount)
{
    ResetFakeDialogs();
    CopyProgress progress;
    StartCopyProgress(&progress, 1, 100, 0);
    NoteCopyProgress(&progress, 10, 400);
    ResumeCopyProgress(&progress, 9000);  // an information text read for 8.6 s
    NoteCopyProgress(&progress, 10, 9499);
    EXPECT_TRUE(g_fakeDialogs.progress.empty());
    NoteCopyProgress(&progress, 10, 9500);
    EXPECT_EQ(1u, g_fakeDialogs.progress.size());
    // Once shown, a dialog changes nothing: the window stays and keeps its pace.
    ResumeCopyProgress(&progress, 20000);
    NoteCopyProgress(&progress, 10, 20000);
    EXPECT_EQ(2u, g_fakeDialogs.progress.size());
}

TEST(CopyProgress, AClockThatWrapsStillGivesTheRightSpans)
{
    const unsigned start = 0xFFFFFF00u;
    RunSteps(start, { { 10, start + 499 }, { 10, start + 500 }, { 10, start + 749 }, { 10, start + 750 } });
    EXPECT_EQ((std::vector<int>{ 20, 40 }), ShownDone());
}
