#include <gtest/gtest.h>

#include "payload/record_writer.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

TEST(AppendFileRecordFailure, AFullDiskIsReportedNotAdded)
{
    ScratchFolder folder;
    WriteBytes(folder.File("Big.pdb"), std::string(300000, 'b'));
    ClearMessageLog();
    EXPECT_EQ(-1, AppendFileRecord("/dev/full", folder.File("Big.pdb").c_str()));
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\n/dev/full\r\r\n \r\r\n", Log());
}

TEST(AppendFileRecordFailure, AFailureAfterTheSetupWasOpenedLeavesItsLengthUnchanged)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub() + Record(REC_FILE, "old.prc", "OLD"));
    WriteBytes(folder.File("App.prc"), "APP");
    ClearMessageLog();
    FakeHostFailCall(1);  // the full-path query of the file to add
    EXPECT_EQ(-1, AppendFileRecord(folder.File("setup.exe").c_str(), folder.File("App.prc").c_str()));
    FakeHostFailCall(0);
    EXPECT_EQ(Stub() + Record(REC_FILE, "old.prc", "OLD"), ReadBytes(folder.File("setup.exe")));
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + folder.File("App.prc") + "\r\r\n \r\r\n", Log());
}

