#include <gtest/gtest.h>

#include "installer/extract.h"
#include "installer/install_file.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/extract_fixture.h"
#include "tests/unit/test_support.h"
#include "ui/dialogs.h"

using namespace testing_support;

static const std::string kPayload = Record(REC_LICENSE, "", "licence") + Record(REC_INFORMATION, "", "info A\n") +
                                    Record(REC_FILE, "one.prc", "ONE") + Record(REC_INFORMATION, "", "info B") +
                                    Record(REC_FILE, "two.pdb", "TWO");

TEST_F(ExtractFixture, ShowsInformationAtItsPlaceAndWritesThePickedFiles)
{
    EXPECT_EQ(0, Extract(kPayload, { 0, 1 }, 2));
    ASSERT_EQ(2u, g_fakeDialogs.shown.size()) << "the licence is not shown again";
    EXPECT_EQ("info A\r\n", g_fakeDialogs.shown[0].text);
    EXPECT_EQ(MODE_NOTICE, g_fakeDialogs.shown[0].mode);
    EXPECT_EQ("info B", g_fakeDialogs.shown[1].text);
    EXPECT_EQ("ONE", ReadBytes(installFolder + "one.prc"));
    EXPECT_EQ("TWO", ReadBytes(installFolder + "two.pdb"));
    EXPECT_EQ("one.prc (installed)\r\r\ntwo.pdb (installed)\r\r\n", Log());
}

TEST_F(ExtractFixture, ClosingAnInformationTextWithoutOkInterrupts)
{
    g_fakeDialogs.messageAnswers = { 0, 1 };
    EXPECT_EQ(-1, Extract(kPayload, { 0, 1 }, 2)) << "a picked file was left out";
    EXPECT_TRUE(Installed("one.prc"));
    EXPECT_FALSE(Installed("two.pdb"));
    EXPECT_EQ("one.prc (installed)\r\r\nInstallation interrupted\r\r\n", Log());
}

TEST_F(ExtractFixture, PairsFileRecordsWithListEntriesByPosition)
{
    EXPECT_EQ(0, Extract(kPayload, { 1 }, 2)) << "only picked files count";
    EXPECT_FALSE(Installed("one.prc"));
    EXPECT_EQ("TWO", ReadBytes(installFolder + "two.pdb"));
    EXPECT_EQ(2u, g_fakeDialogs.shown.size()) << "texts are shown around files not picked";
}

TEST_F(ExtractFixture, FilesBeyondTheListAreNeverWritten)
{
    Extract(kPayload, { 0 }, 1);
    EXPECT_TRUE(Installed("one.prc"));
    EXPECT_FALSE(Installed("two.pdb"));
}

TEST_F(ExtractFixture, RefusesNamesThatAreNotPlainFileNames)
{
    const char *names[] = { "..", ".", "", "..\\evil.prc", "sub/evil.prc", "C:evil.prc" };
    std::string payload;
    for (const char *name : names)
        payload += Record(REC_FILE, name, "EVIL");
    Extract(payload, { 0, 1, 2, 3, 4, 5 }, 6);
    std::string expected;
    for (const char *name : names)
        expected += std::string("Could not install file: ") + name + "\r\r\n";
    EXPECT_EQ(expected, Log());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path / "install"));
    EXPECT_FALSE(std::filesystem::exists(folder.File("evil.prc")));
}

TEST_F(ExtractFixture, ReportsNamesWithControlCodesAsTextAndInstallsUnderTheStoredName)
{
    // A name with a line break is refused at install; DEL is allowed in a file name.
    Extract(Record(REC_FILE, "x\r\nAll files were installed and verified.\r\ny.prc", "X") +
                Record(REC_FILE, "a\x7f" "b.prc", "AB"),
            { 0, 1 }, 2);
    EXPECT_EQ("Could not install file: x??All files were installed and verified.??y.prc\r\r\n"
              "a?b.prc (installed)\r\r\n",
              Log());
    EXPECT_EQ("AB", ReadBytes(installFolder + "a\x7f" "b.prc"));
    EXPECT_FALSE(Installed("a?b.prc"));
}

TEST_F(ExtractFixture, ATruncatedFileRecordIsRemovedNotReportedInstalled)
{
    EXPECT_EQ(-1, Extract(Record(REC_FILE, "whole.prc", "W") + Header(REC_FILE, "cut.pdb", 100) + "only part", { 0, 1 }, 2));
    EXPECT_TRUE(Installed("whole.prc"));
    EXPECT_FALSE(Installed("cut.pdb"));
    EXPECT_EQ("whole.prc (installed)\r\r\nCould not install file: cut.pdb\r\r\n", Log());
}

TEST_F(ExtractFixture, AMissingInstallFolderOrOverlongTargetFailsEachFile)
{
    installFolder = folder.File("absent") + "/";
    EXPECT_EQ(-1, Extract(Record(REC_FILE, "a.prc", "A") + Record(REC_FILE, std::string(250, 'n'), "N"), { 0, 1 }, 2));
    EXPECT_EQ("Could not install file: a.prc\r\r\nCould not install file: " + std::string(250, 'n') + "\r\r\n", Log());
}

TEST_F(ExtractFixture, AnUnreadableSetupInstallsNothing)
{
    ClearMessageLog();
    OpenedFile setup(folder.File("missing.exe"));
    EXPECT_EQ(-1, ExtractPayload(setup.Payload(), installFolder.c_str(), &files, 0, ShowFakeDialogText, nullptr, EXTRACT_SHOW_PROGRESS));
    EXPECT_EQ("Error in setup file.\r\r\n", Log());
}
