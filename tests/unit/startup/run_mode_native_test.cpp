#include <gtest/gtest.h>

#include <filesystem>

#include "builder/builder_button.h"
#include "startup/run_mode.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/test_support.h"
#include "ui/dialogs.h"

using namespace testing_support;

// Runs the program as if its own file held `ownBytes`, with the command-line tail given.
static int RunAs(const ScratchFolder &folder, const std::string &ownBytes, const char *tail)
{
    WriteBytes(folder.File("own.exe"), ownBytes);
    g_fakeOwnPath = folder.File("own.exe");
    ResetFakeDialogs();
    ResetFakePalmDesktop();
    g_fakeDialogs.chooseResult = 1;  // an installer run stops at the file choice
    return RunProgram(tail);
}

TEST(RunProgram, ChoosesTheRoleFromTheTailAndTheOwnLength)
{
    ScratchFolder folder;
    EXPECT_EQ(0, RunAs(folder, Stub(), ""));
    EXPECT_EQ(RUN_BUILDER, g_runMode);
    ASSERT_EQ(1u, g_fakeDialogs.shown.size());
    EXPECT_EQ(MODE_BUILDER, g_fakeDialogs.shown[0].mode);
    EXPECT_EQ("", g_fakeDialogs.shown[0].text);
    EXPECT_EQ(&BuilderButton, g_fakeDialogs.builderPress) << "button 3 is the builder's";

    EXPECT_EQ(0, RunAs(folder, Stub() + "x", ""));
    EXPECT_EQ(RUN_INSTALLER, g_runMode);
    EXPECT_EQ(1u, g_fakeDialogs.chooseCounts.size()) << "the installer reached its file choice";

    EXPECT_EQ(1, RunAs(folder, Stub() + "x", "-x"));
    EXPECT_EQ(RUN_COMMAND, g_runMode);
}

TEST(RunProgram, AnUnreadableOwnFileRunsTheBuilder)
{
    ScratchFolder folder;
    g_fakeOwnPath = folder.File("gone.exe");
    ResetFakeDialogs();
    g_fakeDialogs.messageAnswers.push_back(1);
    EXPECT_EQ(1, RunProgram(""));
    EXPECT_EQ(RUN_BUILDER, g_runMode);
}

TEST(RunProgram, ReportsEachCommandLineFaultInTheLogAndExitsOne)
{
    ScratchFolder folder;
    const std::string longPath(256, 'p');
    const struct { std::string tail; std::string log; } cases[] = {
        { "-C a b", "Unknown Command.\r\r\n" },
        { "-Cx a b", "Unknown Command.\r\r\n" },
        { "-x", "Unknown Command.\r\r\n" },
        { "-", "Unknown Command.\r\r\n" },
        { "-c", "Not enough parameters.\r\r\n" },
        { "-c setup.exe", "Not enough parameters.\r\r\n" },
        { "-c setup.exe " + longPath, "Path too long: a path may have at most 255 characters.\r\r\n" },
        { "-c " + longPath + " commands.txt", "Path too long: a path may have at most 255 characters.\r\r\n" },
        { "-c setup.exe no-such-commands.txt", "Error in processing command file.\r\r\n" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(1, RunAs(folder, Stub(), c.tail.c_str())) << c.tail;
        ASSERT_EQ(1u, g_fakeDialogs.shown.size()) << c.tail;
        EXPECT_EQ(MODE_NOTICE, g_fakeDialogs.shown[0].mode) << c.tail;
        EXPECT_EQ(c.log, g_fakeDialogs.shown[0].text) << c.tail;
    }
}

TEST(RunProgram, CompilesWithAnyFirstTokenThatStartsWithDashC)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub());
    WriteBytes(folder.File("commands.txt"), "~INFORMATION\nhi\n");
    std::string tail = "-cfoo " + folder.File("setup.exe") + " " + folder.File("commands.txt") + " extra";
    EXPECT_EQ(1, RunAs(folder, Stub(), tail.c_str()));
    EXPECT_EQ("Success : Command file processed\r\r\n", g_fakeDialogs.shown.at(0).text);
    EXPECT_EQ(Stub() + Written(REC_INFORMATION, "", "hi\n"), ReadBytes(folder.File("setup.exe")));
}

// The own file is opened however long its path is, so a setup stored deeper than the 255
// characters of an ANSI path is still a setup, with its dialogs and from a script.
TEST(RunProgram, ASetupStoredDeepIsASetupStill)
{
    ScratchFolder folder;
    std::string deep = folder.path.string();
    while (deep.size() < 300)
        deep += "/" + std::string(60, 'd');
    std::filesystem::create_directories(deep);
    WriteBytes(deep + "/setup.exe", Stub() + Written(REC_FILE, "a.prc", "A"));
    g_fakeOwnPath = deep + "/setup.exe";
    ResetFakeDialogs();
    ResetFakePalmDesktop();
    g_fakeDialogs.chooseResult = 1;
    EXPECT_EQ(0, RunProgram(""));
    EXPECT_EQ(RUN_INSTALLER, g_runMode);
    EXPECT_EQ((std::vector<int>{ 1 }), g_fakeDialogs.chooseCounts) << "its file was listed";
    std::string tail = "/S /D=" + folder.File("out/");
    EXPECT_EQ(0, RunProgram(tail.c_str()));
    EXPECT_EQ("A", ReadBytes(folder.File("out/a.prc")));
}
