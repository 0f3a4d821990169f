#include <gtest/gtest.h>

#include "builder/builder_button.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

struct BuilderFixture : ::testing::Test {
    ScratchFolder folder;
    void SetUp() override
    {
        WriteBytes(folder.File("packwright.exe"), Stub());
        WriteBytes(folder.File("hello.prc"), "HELLO");
        g_fakeOwnPath = folder.File("packwright.exe");
        g_setupPath[0] = '\0';
        ResetFakeDialogs();
        ClearMessageLog();
        FakeHostFailCall(0);
    }
};

TEST_F(BuilderFixture, NewSetupCopiesTheProgramThenEachPressAddsAFile)
{
    g_fakeDialogs.fileAnswers = { { 1, folder.File("mysetup") }, { 1, folder.File("hello.prc") },
                                  { 1, folder.File("hello.prc") } };
    EXPECT_EQ(1, BuilderButton(nullptr));
    EXPECT_STREQ(folder.File("mysetup").c_str(), g_setupPath);
    EXPECT_EQ(Stub(), ReadBytes(folder.File("mysetup"))) << "no extension added, nothing logged";
    EXPECT_EQ("", Log());
    EXPECT_EQ(1, BuilderButton(nullptr));
    EXPECT_EQ(1, BuilderButton(nullptr));
    EXPECT_EQ(Stub() + Written(REC_FILE, "hello.prc", "HELLO") + Written(REC_FILE, "hello.prc", "HELLO"),
              ReadBytes(folder.File("mysetup")));
    EXPECT_EQ("hello.prc (added)\r\r\nhello.prc (added)\r\r\n", Log());
    EXPECT_EQ((std::vector<int>{ 1, 0, 0 }), g_fakeDialogs.fileSaveFlags);
    EXPECT_EQ((std::vector<std::string>{ "setup.exe", "", "" }), g_fakeDialogs.fileInitialNames);
}

TEST_F(BuilderFixture, CancellingTheSaveDialogWritesNothingAndAsksAgain)
{
    g_fakeDialogs.fileAnswers = { { 0, "" } };
    EXPECT_EQ(0, BuilderButton(nullptr));
    EXPECT_STREQ("", g_setupPath);
    EXPECT_EQ(0, BuilderButton(nullptr));
    EXPECT_EQ((std::vector<int>{ 1, 1 }), g_fakeDialogs.fileSaveFlags);
    EXPECT_EQ((std::vector<std::string>{ "setup.exe", "setup.exe" }), g_fakeDialogs.fileInitialNames);
    EXPECT_TRUE(g_fakeDialogs.messageBoxes.empty());
}

TEST_F(BuilderFixture, ANameLongerThanTheDialogTakesIsNoAnswer)
{
    g_fakeDialogs.fileAnswers = { { 1, folder.File(std::string(300, 'n')) } };
    EXPECT_EQ(0, BuilderButton(nullptr));
    EXPECT_STREQ("", g_setupPath);
    EXPECT_TRUE(g_fakeDialogs.messageBoxes.empty());
}

TEST_F(BuilderFixture, AFailedCopyShowsTheBoxAndForgetsTheName)
{
    g_fakeDialogs.fileAnswers = { { 1, folder.File("no-folder/setup.exe") } };
    EXPECT_EQ(0, BuilderButton(nullptr));
    EXPECT_STREQ("", g_setupPath);
    EXPECT_EQ((std::vector<std::string>{ "Error in creating the file." }), g_fakeDialogs.messageBoxes);
}

TEST_F(BuilderFixture, AFailedAddShowsTheBoxAfterTheLogEntriesAndKeepsTheSetup)
{
    g_fakeDialogs.fileAnswers = { { 1, folder.File("setup.exe") }, { 1, folder.File("missing.prc") },
                                  { 0, "" } };
    EXPECT_EQ(1, BuilderButton(nullptr));
    EXPECT_EQ(0, BuilderButton(nullptr));
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + folder.File("missing.prc") + "\r\r\n \r\r\n", Log());
    EXPECT_EQ((std::vector<std::string>{ "Error in adding the file." }), g_fakeDialogs.messageBoxes);
    EXPECT_STREQ(folder.File("setup.exe").c_str(), g_setupPath);
    EXPECT_EQ(0, BuilderButton(nullptr)) << "a cancelled open dialog changes nothing";
    EXPECT_EQ(1u, g_fakeDialogs.messageBoxes.size());
}
