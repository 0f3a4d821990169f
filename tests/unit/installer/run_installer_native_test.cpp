#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "installer/palm_users.h"
#include "installer/run_installer.h"
#include "payload/byte_copy.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/test_support.h"
#include "ui/dialogs.h"

using namespace testing_support;

struct InstallerFixture : ::testing::Test {
    ScratchFolder folder;
    void SetUp() override
    {
        ResetFakeDialogs();
        ResetFakePalmDesktop();
        ClearMessageLog();
        FakeHostFailCall(0);
        std::filesystem::create_directories(folder.path / "ann" / "install");
        g_fakePalmDesktop.users = { { "Bob", folder.File("bob") }, { "Ann", folder.File("ann") } };
        g_fakeDialogs.userAnswer = 1;
        g_fakeDialogs.picks = { 0 };
    }
    int Run(const std::string &payload)
    {
        WriteBytes(folder.File("setup.exe"), Stub() + payload);
        g_fakeOwnPath = folder.File("setup.exe");
        return RunOwnInstaller();
    }
};

static const std::string kLicensed = Record(REC_LICENSE, "", "first\n") + Record(REC_LICENSE, "", "second") +
                                     Record(REC_FILE, "one.prc", "ONE");

TEST_F(InstallerFixture, RunsLicenceChoiceUserExtractionAndReport)
{
    EXPECT_EQ(1, Run(kLicensed));
    ASSERT_EQ(2u, g_fakeDialogs.shown.size());
    EXPECT_EQ("first\r\n", g_fakeDialogs.shown[0].text) << "only the first licence";
    EXPECT_EQ(MODE_LICENSE, g_fakeDialogs.shown[0].mode);
    EXPECT_EQ("one.prc (installed)\r\r\n", g_fakeDialogs.shown[1].text);
    EXPECT_EQ(MODE_NOTICE, g_fakeDialogs.shown[1].mode);
    EXPECT_EQ((std::vector<std::string>{ "Ann" }), g_fakePalmDesktop.directoryQueries);
    // The installer appends the Windows separators; natively they are part of the name.
    EXPECT_EQ("ONE", ReadBytes(folder.File("ann") + "\\install\\one.prc"));
}

TEST_F(InstallerFixture, HandsTheAuthorsBannerAndLinesToTheDialogs)
{
    const std::string banner(BANNER_PIXELS_SIZE, 'p');
    auto Line = [](const std::string &text) { return text + std::string(BRANDING_LINE_SIZE - text.size(), '\0'); };
    const struct {
        const char *what;
        std::string record;
        bool lines;
        std::string banner;
    } cases[] = {
        { "both", Written(REC_BRANDING, "", Int32(BRANDING_LINES | BRANDING_BANNER) + Line("by Ann") + Line("ann.example.org") + banner),
          true, banner },
        { "lines only", Written(REC_BRANDING, "", Int32(BRANDING_LINES) + Line("by Ann") + Line("ann.example.org")), true, "" },
        { "banner only", Written(REC_BRANDING, "", Int32(BRANDING_BANNER) + Line("") + Line("") + banner), false, banner },
        { "none", "", false, "" },
    };
    for (const auto &c : cases) {
        SetUp();
        EXPECT_EQ(1, Run(c.record + kLicensed)) << c.what;
        EXPECT_EQ(c.lines, g_fakeDialogs.brandedLines) << c.what;
        if (c.lines) {
            EXPECT_EQ("by Ann", g_fakeDialogs.brandNotice) << c.what;
            EXPECT_EQ("ann.example.org", g_fakeDialogs.brandWeb) << c.what;
        }
        EXPECT_TRUE(c.banner == g_fakeDialogs.brandBanner) << c.what;
        EXPECT_EQ("one.prc (installed)\r\r\n", g_fakeDialogs.shown.back().text) << c.what << ": installs as before";
    }
}

TEST_F(InstallerFixture, HandsTheSetupsTitleToTheDialogsOnlyWhenItHoldsOne)
{
    std::string damaged = Written(REC_TITLE, "", "Hello World 2.1");
    damaged[RECORD_HEADER_SIZE] ^= 1;
    const struct {
        const char *what;
        std::string record;
        std::string title;
    } cases[] = {
        { "a title", Written(REC_TITLE, "", "Hello World 2.1"), "Hello World 2.1" },
        { "a damaged one", damaged, "" },
        { "none", "", "" },
    };
    for (const auto &c : cases) {
        SetUp();
        EXPECT_EQ(1, Run(kLicensed + c.record)) << c.what;
        EXPECT_EQ(c.title, g_fakeDialogs.title) << c.what;
        EXPECT_EQ("one.prc (installed)\r\r\n", g_fakeDialogs.shown.back().text) << c.what << ": installs as before";
    }
}

TEST_F(InstallerFixture, ALongExtractionShowsItsWindowAndClosesItBeforeTheReport)
{
    const std::string big(3 * COPY_BLOCK_SIZE, 'B');
    g_fakeTickStep = 200;  // each block seems to take 200 ms
    int exitCode = Run(Record(REC_FILE, "big.pdb", big));
    g_fakeTickStep = 0;
    EXPECT_EQ(1, exitCode);
    ASSERT_FALSE(g_fakeDialogs.progress.empty());
    EXPECT_EQ((int)big.size(), g_fakeDialogs.progress.back().total) << "the length the scan listed";
    ASSERT_EQ(1u, g_fakeDialogs.shown.size());
    EXPECT_EQ("big.pdb (installed)\r\r\n", g_fakeDialogs.shown[0].text);
    EXPECT_FALSE(g_fakeDialogs.shown[0].withProgress) << "closed before the report";
    EXPECT_EQ(1, g_fakeDialogs.progressCloses);
}

TEST_F(InstallerFixture, EndsWithTheExitCodeOfWhereItStopped)
{
    struct Case {
        const char *what;
        std::function<void()> arrange;
        std::string payload;
        int exitCode;
        size_t dialogs;  // message dialogs shown
    };
    const Case cases[] = {
        { "licence declined", [] { g_fakeDialogs.messageAnswers = { 1 }; }, kLicensed, 0, 1 },
        { "file choice cancelled", [] { g_fakeDialogs.chooseResult = 1; }, kLicensed, 0, 1 },
        { "Palm Desktop not found", [] { g_fakePalmDesktop.locateResult = -1; }, kLicensed, 0, 1 },
        { "no users", [] { g_fakePalmDesktop.users.clear(); }, kLicensed, 1, 1 },
        { "user choice cancelled", [] { g_fakeDialogs.userAnswer = -1; }, kLicensed, 1, 1 },
        { "no licence goes straight to the choice", [] {}, Record(REC_FILE, "one.prc", "ONE"), 1, 1 },
    };
    for (const Case &c : cases) {
        SetUp();
        c.arrange();
        EXPECT_EQ(c.exitCode, Run(c.payload)) << c.what;
        EXPECT_EQ(c.dialogs, g_fakeDialogs.shown.size()) << c.what;
    }
}

TEST_F(InstallerFixture, ReportsAMissingPalmDesktopInABox)
{
    g_fakePalmDesktop.locateResult = -2;
    EXPECT_EQ(0, Run(Record(REC_FILE, "one.prc", "ONE")));
    EXPECT_EQ((std::vector<std::string>{ "Could not find Palm Desktop." }), g_fakeDialogs.messageBoxes);
}

TEST_F(InstallerFixture, CancellingTheUsersDialogQueriesNoDirectory)
{
    g_fakeDialogs.userAnswer = -1;
    EXPECT_EQ(1, Run(kLicensed));
    EXPECT_TRUE(g_fakePalmDesktop.directoryQueries.empty());
}

TEST_F(InstallerFixture, AUserFolderTooLongForTheTemporariesIsReportedOnce)
{
    // The install folder, the user's folder and "\\install\\", must leave room for the
    // longest temporary's name within its path: 232 characters do, 233 do not.
    const struct {
        size_t length;
        const char *report;
    } cases[] = {
        { 232, "one.prc (installed)\r\r\n" },
        { 233, "Could not install: the Palm Desktop user's folder name is too long.\r\r\n" },
        { 240, "Could not install: the Palm Desktop user's folder name is too long.\r\r\n" },
        { 246, "Could not install: the Palm Desktop user's folder name is too long.\r\r\n" },
        { 247, "Could not install: the Palm Desktop user's folder name is too long.\r\r\n" },
    };
    for (const auto &c : cases) {
        SetUp();
        std::string longFolder = folder.File("");
        longFolder += std::string(c.length - longFolder.size(), 'd');
        g_fakePalmDesktop.users = { { "Long", longFolder } };
        g_fakeDialogs.userAnswer = 0;
        EXPECT_EQ(1, Run(kLicensed)) << c.length;
        EXPECT_EQ(c.report, g_fakeDialogs.shown.back().text) << c.length;
    }
}

// A file named as a temporary is written (a killed run leaves none), so the install leaves
// each where it stands, whatever it holds.
TEST_F(InstallerFixture, FilesNamedLikeTemporariesAreLeftAsTheyAre)
{
    // Natively the install folder's backslashes are part of the names beside "ann".
    std::string installFolder = folder.File("ann") + "\\install\\";
    for (int n = 0; n < 3; ++n)
        WriteBytes(installFolder + "packwright-" + std::to_string(n) + ".tmp", "someone's " + std::to_string(n));
    EXPECT_EQ(1, Run(kLicensed));
    EXPECT_EQ("one.prc (installed)\r\r\n", g_fakeDialogs.shown.back().text);
    EXPECT_EQ("ONE", ReadBytes(installFolder + "one.prc"));
    std::set<std::string> beside;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path))
        beside.insert(entry.path().filename().string());
    EXPECT_EQ((std::set<std::string>{ "ann", "setup.exe", "ann\\install\\one.prc", "ann\\install\\packwright-0.tmp",
                                      "ann\\install\\packwright-1.tmp", "ann\\install\\packwright-2.tmp" }),
              beside);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ("someone's " + std::to_string(n), ReadBytes(installFolder + "packwright-" + std::to_string(n) + ".tmp"));
}

TEST_F(InstallerFixture, AUserWithoutAUsableFolderIsReportedAndNothingWritten)
{
    // Relative to where the setup runs, the folder would be "ann" beside it.
    FakePalmUser failing = { "Ann", folder.File("ann") };
    failing.directoryFails = true;
    const struct {
        const char *what;
        FakePalmUser user;
    } cases[] = {
        { "the directory call fails", failing },
        { "an empty folder", { "Ann", "" } },
        { "a relative folder", { "Ann", "ann" } },
    };
    for (const auto &c : cases) {
        SetUp();
        g_fakePalmDesktop.users = { c.user };
        g_fakeDialogs.userAnswer = 0;
        std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        int exitCode = Run(kLicensed);
        std::filesystem::current_path(before);
        EXPECT_EQ(1, exitCode) << c.what;
        EXPECT_EQ("Could not install: the Palm Desktop user's folder could not be found.\r\r\n",
                  g_fakeDialogs.shown.back().text) << c.what;
        EXPECT_EQ(MODE_NOTICE, g_fakeDialogs.shown.back().mode) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(folder.path / "ann" / "install")) << c.what;
        std::set<std::string> beside;
        for (const auto &entry : std::filesystem::directory_iterator(folder.path))
            beside.insert(entry.path().filename().string());
        EXPECT_EQ((std::set<std::string>{ "ann", "setup.exe" }), beside) << c.what;
    }
}

TEST_F(InstallerFixture, ASetupOfTextsOnlyOffersAnEmptyList)
{
    g_fakeDialogs.chooseResult = 1;
    EXPECT_EQ(0, Run(Record(REC_INFORMATION, "", "only text")));
    EXPECT_EQ((std::vector<int>{ 0 }), g_fakeDialogs.chooseCounts);
    EXPECT_TRUE(g_fakeDialogs.shown.empty()) << "information is not shown before the choice";
}
