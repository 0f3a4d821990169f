#include <gtest/gtest.h>

#include "payload/byte_copy.h"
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

TEST(AppendFileRecordFailure, EveryFailingHostCallLeavesTheSetupAsItWas)
{
    ScratchFolder folder;
    const std::string before = Stub() + Record(REC_FILE, "old.prc", "OLD");
    const std::string data(COPY_BLOCK_SIZE + 5, 'a');
    WriteBytes(folder.File("App.prc"), data);
    int failures = 0;
    for (int n = 1;; ++n) {
        WriteBytes(folder.File("setup.exe"), before);
        ClearMessageLog();
        FakeHostFailCall(n);
        int result = AppendFileRecord(folder.File("setup.exe").c_str(), folder.File("App.prc").c_str());
        bool fired = g_fakeHostFailures > 0;
        FakeHostFailCall(0);
        if (!fired) {
            EXPECT_EQ(0, result);
            break;
        }
        // A failure that changes nothing of the record (closing the file read from) may let it stand.
        if (result == 0) {
            EXPECT_EQ(before + Written(REC_FILE, "App.prc", data), ReadBytes(folder.File("setup.exe"))) << n;
            EXPECT_EQ("App.prc (added)\r\r\n", Log()) << n;
            continue;
        }
        ++failures;
        EXPECT_EQ(before, ReadBytes(folder.File("setup.exe"))) << "call " << n << " failed";
        EXPECT_EQ(std::string::npos, Log().find("(added)")) << n;
        EXPECT_EQ(0u, Log().find("Packwright Error - Could not open file.\r\r\n")) << n;
    }
    EXPECT_GT(failures, 5);
}
