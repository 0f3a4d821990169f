#include <gtest/gtest.h>

#include "installer/palm_users.h"
#include "tests/fakes/fakes.h"

struct ChoosePalmUserCase {
    const char *what;
    int users;
    int answer;  // what the users dialog returns
    int result;
    const char *directory;
    int dialogRuns;
};

TEST(ChoosePalmUser, ReturnsTheChosenIndexAndThatUsersDirectory)
{
    const ChoosePalmUserCase cases[] = {
        { "one user, OK", 1, 0, 0, "C:\\Palm\\Ann", 1 },
        { "third of three", 3, 2, 2, "C:\\Palm\\Cy", 1 },
        { "cancelled", 3, -1, -1, "", 1 },
        { "no users: no dialog", 0, 0, -1, "", 0 },
    };
    const FakePalmUser all[] = { { "Ann", "C:\\Palm\\Ann" }, { "Bo", "C:\\Palm\\Bo" }, { "Cy", "C:\\Palm\\Cy" } };
    for (const auto &c : cases) {
        ResetFakeDialogs();
        ResetFakePalmDesktop();
        g_fakePalmDesktop.users.assign(all, all + c.users);
        g_fakeDialogs.userAnswer = c.answer;
        PalmUserSource source;
        ASSERT_EQ(0, LocatePalmDesktop(&source));
        char directory[PALM_DIRECTORY_SIZE] = { 0 };
        EXPECT_EQ(c.result, ChoosePalmUser(&source, directory, sizeof directory)) << c.what;
        EXPECT_STREQ(c.directory, directory) << c.what;
        EXPECT_EQ(c.dialogRuns, g_fakeDialogs.usersDialogRuns) << c.what;
        EXPECT_EQ(c.result < 0 ? 0u : 1u, g_fakePalmDesktop.directoryQueries.size()) << c.what;
    }
}
