#include <gtest/gtest.h>

#include "payload/record_writer.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// On Windows the ANSI file functions already give the code page's bytes: they are stored
// as they are, bytes above 127 included.
TEST(RecordNamesOnWindows, StoresTheAnsiBytesAsTheyAre)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub());
    WriteBytes(folder.File("Caf\xe9\x80.prc"), "C");
    ClearMessageLog();
    EXPECT_EQ(0, AppendFileRecord(folder.File("setup.exe").c_str(), folder.File("Caf\xe9\x80.prc").c_str()));
    EXPECT_EQ(Stub() + Written(REC_FILE, "Caf\xe9\x80.prc", "C"), ReadBytes(folder.File("setup.exe")));
    EXPECT_EQ("Caf\xe9\x80.prc (added)\r\r\n", Log());
}
