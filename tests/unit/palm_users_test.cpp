#include <gtest/gtest.h>

#include <filesystem>

#include "installer/palm_users.h"
#include "tests/fakes/fakes.h"
#include "ui/dialogs.h"

// A folder that is absolute on the host the tests run on ("C:\...\Temp\" under Wine).
static std::string Absolute(const std::string &name)
{
    // The folder need not exist; only its spelling matters here.
    return (std::filesystem::temp_directory_path() / name).string();
}

// One row for both ChoosePalmUser tables. A result of 0 or more is the chosen index, -1 means
// nobody was chosen, and -2 means the chosen user's folder is unusable. directoryQueries is 0 when
// the call ends before it asks for a folder.
struct ChoosePalmUserCase {
    const char *what;
    std::vector<FakePalmUser> users;
    int answer;  // what the users dialog returns
    int result;
    std::string directory;
    int dialogRuns;
    size_t directoryQueries;
};

TEST(ChoosePalmUser, ReturnsTheChosenIndexAndThatUsersDirectory)
{
    const std::vector<FakePalmUser> three = { { "Ann", Absolute("Ann") }, { "Bo", Absolute("Bo") },
                                              { "Cy", Absolute("Cy") } };
    const ChoosePalmUserCase cases[] = {
        { "one user, OK", { three[0] }, 0, 0, Absolute("Ann"), 1, 1 },
        { "third of three", three, 2, 2, Absolute("Cy"), 1, 1 },
        { "cancelled", three, -1, -1, "", 1, 0 },
        { "no users: no dialog", {}, 0, -1, "", 0, 0 },
        { "a name of 49 characters fits", { { std::string(49, 'N'), Absolute("N") } }, 0, 0,
          Absolute("N"), 1, 1 },
    };
    for (const auto &c : cases) {
        ResetFakeDialogs();
        ResetFakePalmDesktop();
        g_fakePalmDesktop.users = c.users;
        g_fakeDialogs.userAnswer = c.answer;
        PalmUserSource source;
        ASSERT_EQ(0, LocatePalmDesktop(&source));
        char directory[PALM_DIRECTORY_SIZE] = { 0 };
        EXPECT_EQ(c.result, ChoosePalmUser(&source, RunUsersDialog, directory, sizeof directory)) << c.what;
        EXPECT_EQ(c.directory, directory) << c.what;
        EXPECT_EQ(c.dialogRuns, g_fakeDialogs.usersDialogRuns) << c.what;
        EXPECT_EQ(c.directoryQueries, g_fakePalmDesktop.directoryQueries.size()) << c.what;
    }
}

// A chosen user whose folder cannot be had, or is no place of its own: -2, and the
// caller's buffer holds nothing it could write into.
TEST(ChoosePalmUser, UsesAFolderOnlyWhenEveryCallSucceededAndItIsAbsolute)
{
    FakePalmUser failingName = { "Ann", Absolute("Ann") };
    failingName.nameFails = true;
    FakePalmUser failingDirectory = { "Ann", Absolute("Ann") };
    failingDirectory.directoryFails = true;
    const ChoosePalmUserCase cases[] = {
        { "the name call fails", { failingName }, 0, -2, "", 1, 0 },
        { "the directory call fails, though it filled the buffer", { failingDirectory }, 0, -2, "", 1, 1 },
        { "a name too long for its buffer is not cut and passed on",
          { { std::string(60, 'N'), Absolute("Long") }, { std::string(49, 'N'), Absolute("Other") } },
          0, -2, "", 1, 0 },
        { "an empty name", { { "", Absolute("Ann") } }, 0, -2, "", 1, 0 },
        { "an empty folder", { { "Ann", "" } }, 0, -2, "", 1, 1 },
        { "a relative folder", { { "Ann", "Palm\\Ann" } }, 0, -2, "", 1, 1 },
        { "a folder on the current drive", { { "Ann", "\\Palm\\Ann" } }, 0, -2, "", 1, 1 },
        { "a folder relative to a drive's current one", { { "Ann", "C:Palm\\Ann" } }, 0, -2, "", 1, 1 },
        { "a folder too long for the buffer", { { "Ann", Absolute(std::string(300, 'd')) } }, 0, -2, "", 1, 1 },
    };
    for (const auto &c : cases) {
        ResetFakeDialogs();
        ResetFakePalmDesktop();
        g_fakePalmDesktop.users = c.users;
        g_fakeDialogs.userAnswer = c.answer;
        PalmUserSource source;
        ASSERT_EQ(0, LocatePalmDesktop(&source));
        char directory[PALM_DIRECTORY_SIZE];
        memset(directory, 'x', sizeof directory);
        EXPECT_EQ(c.result, ChoosePalmUser(&source, RunUsersDialog, directory, sizeof directory)) << c.what;
        EXPECT_EQ(std::string(sizeof directory, '\0'), std::string(directory, sizeof directory)) << c.what;
        EXPECT_EQ(c.directoryQueries, g_fakePalmDesktop.directoryQueries.size()) << c.what;
    }
}
