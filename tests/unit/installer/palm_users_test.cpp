#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "installer/palm_users.h"
#include "tests/fakes/fakes.h"
#include "ui/dialogs.h"

// A folder that is absolute on the host the tests run on ("C:\...\Temp\" under Wine).
static std::string Absolute(const std::string &name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

// The same folder spelt with '/' for every '\' ("C:/.../Temp/" under Wine).
static std::string Slashed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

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
    FakePalmUser failingName = { "Ann", Absolute("Ann") };
    failingName.nameFails = true;
    const ChoosePalmUserCase cases[] = {
        { "one user, OK", { three[0] }, 0, 0, Absolute("Ann"), 1, 1 },
        { "third of three", three, 2, 2, Absolute("Cy"), 1, 1 },
        { "cancelled", three, -1, -1, "", 1, 0 },
        { "no users: no dialog", {}, 0, -1, "", 0, 0 },
        { "a name of 49 characters fits", { { std::string(49, 'N'), Absolute("N") } }, 0, 0,
          Absolute("N"), 1, 1 },
        { "a folder spelt with forward slashes", { { "Ann", Slashed(Absolute("Ann")) } }, 0, 0,
          Slashed(Absolute("Ann")), 1, 1 },
        { "the first name call fails: the next user is offered", { failingName, three[1] }, 0, 1,
          Absolute("Bo"), 1, 1 },
        { "a name too long for its buffer is passed over, not cut and passed on",
          { { std::string(60, 'N'), Absolute("Long") }, { std::string(49, 'N'), Absolute("Other") } },
          0, 1, Absolute("Other"), 1, 1 },
        { "every name call fails: no dialog", { failingName, failingName }, 0, -3, "", 0, 0 },
        { "a row past the users offered: none chosen", { three[1], failingName }, 1, -1, "", 1, 0 },
    };
    for (const auto &c : cases) {
        ResetFakeDialogs();
        ResetFakePalmDesktop();
        g_fakePalmDesktop.users = c.users;
        g_fakeDialogs.userAnswer = c.answer;
        PalmUserSource source;
        ASSERT_EQ(0, LocatePalmDesktop(&source));
        char directory[PALM_DIRECTORY_SIZE] = { 0 };
        EXPECT_EQ(c.result, ChoosePalmUser(&source, PickFakeDialogUser, nullptr, directory, sizeof directory)) << c.what;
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
        { "the directory call fails, though it filled the buffer", { failingDirectory }, 0, -2, "", 1, 1 },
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
        EXPECT_EQ(c.result, ChoosePalmUser(&source, PickFakeDialogUser, nullptr, directory, sizeof directory)) << c.what;
        EXPECT_EQ(std::string(sizeof directory, '\0'), std::string(directory, sizeof directory)) << c.what;
        EXPECT_EQ(c.directoryQueries, g_fakePalmDesktop.directoryQueries.size()) << c.what;
    }
}

// However many users the library claims, no index past the limit is asked for, so a count of
// 0x7FFFFFFF must not keep the installer asking for names; a user whose name cannot be had
// is passed over, and when none can be had that is told apart from there being no users.
TEST(CountPalmUsers, PassesOverNamesThatCannotBeHadAndAsksNoIndexPastTheLimit)
{
    FakePalmUser failingName = { "Bo", Absolute("Bo") };
    failingName.nameFails = true;
    const FakePalmUser ann = { "Ann", Absolute("Ann") };
    const FakePalmUser tooLong = { std::string(60, 'N'), Absolute("N") };
    const std::vector<FakePalmUser> many(PALM_USERS_LIMIT + 5, ann);
    std::vector<FakePalmUser> failingFirst = many;
    std::fill(failingFirst.begin(), failingFirst.begin() + 5, failingName);
    const struct {
        const char *what;
        std::vector<FakePalmUser> users;
        std::optional<int> reported;  // none: the users' number
        int count;
        int nameCalls;
    } cases[] = {
        { "as many as there are", { ann, ann }, std::nullopt, 2, 2 },
        { "a count of 0x7FFFFFFF over two users", { ann, ann }, 0x7FFFFFFF, 2, PALM_USERS_LIMIT },
        { "a count below the users", { ann, ann }, 1, 1, 1 },
        { "a failing name is passed over", { ann, failingName, ann }, std::nullopt, 2, 3 },
        { "a name too long to take is passed over", { tooLong, ann }, std::nullopt, 1, 2 },
        { "no more than the limit", many, std::nullopt, PALM_USERS_LIMIT, PALM_USERS_LIMIT },
        { "the limit is on the indices asked", failingFirst, std::nullopt, PALM_USERS_LIMIT - 5, PALM_USERS_LIMIT },
        { "none", {}, std::nullopt, 0, 0 },
        { "a negative count", { ann }, -5, 0, 0 },
        { "no name can be had", { failingName, tooLong }, std::nullopt, -1, 2 },
        { "a count of 0x7FFFFFFF, no name", { failingName }, 0x7FFFFFFF, -1, PALM_USERS_LIMIT },
    };
    for (const auto &c : cases) {
        ResetFakePalmDesktop();
        g_fakePalmDesktop.users = c.users;
        g_fakePalmDesktop.reportedCount = c.reported;
        PalmUserSource source;
        ASSERT_EQ(0, LocatePalmDesktop(&source));
        EXPECT_EQ(c.count, CountPalmUsers(&source)) << c.what;
        EXPECT_EQ(c.nameCalls, g_fakePalmDesktop.nameCalls) << c.what;
    }
}

// The dialog lists the users whose names can be had, in the library's order, and its row
// stands for that user: the folder asked for is the one of the user shown in that row.
TEST(ChoosePalmUser, ARowIsTheUserItShowsWhateverWasPassedOver)
{
    FakePalmUser failingName = { "Ann", Absolute("Ann") };
    failingName.nameFails = true;
    ResetFakeDialogs();
    ResetFakePalmDesktop();
    g_fakePalmDesktop.users = { failingName, { "Bo", Absolute("Bo") }, { std::string(60, 'N'), Absolute("N") },
                                { "Cy", Absolute("Cy") } };
    g_fakeDialogs.userAnswer = 1;
    PalmUserSource source;
    ASSERT_EQ(0, LocatePalmDesktop(&source));
    char directory[PALM_DIRECTORY_SIZE] = { 0 };
    EXPECT_EQ(3, ChoosePalmUser(&source, PickFakeDialogUser, nullptr, directory, sizeof directory));
    EXPECT_EQ((std::vector<std::string>{ "Bo", "Cy" }), g_fakeDialogs.usersRows);
    EXPECT_EQ(Absolute("Cy"), directory);
    EXPECT_EQ((std::vector<std::string>{ "Cy" }), g_fakePalmDesktop.directoryQueries);
}

TEST(ChoosePalmUser, TheDialogListsTheUsersCountedNotTheCountReported)
{
    ResetFakeDialogs();
    ResetFakePalmDesktop();
    g_fakePalmDesktop.users = { { "Ann", Absolute("Ann") }, { "Bo", Absolute("Bo") } };
    g_fakePalmDesktop.reportedCount = 0x7FFFFFFF;
    g_fakeDialogs.userAnswer = 1;
    PalmUserSource source;
    ASSERT_EQ(0, LocatePalmDesktop(&source));
    char directory[PALM_DIRECTORY_SIZE] = { 0 };
    EXPECT_EQ(1, ChoosePalmUser(&source, PickFakeDialogUser, nullptr, directory, sizeof directory));
    EXPECT_EQ(2, g_fakeDialogs.usersListed);
    EXPECT_EQ(Absolute("Bo"), directory);
}
