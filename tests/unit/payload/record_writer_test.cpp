#include <gtest/gtest.h>

#include "payload/record_writer.h"
#include "payload/setup_format.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

TEST(AppendFileRecord, AppendsHeaderAndBytesNamedAfterTheFinalComponent)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub());
    std::string data("\0\1\2palm\xff", 8);
    WriteBytes(folder.File("App.prc"), data);
    WriteBytes(folder.File("empty.pdb"), "");
    ClearMessageLog();
    EXPECT_EQ(0, AppendFileRecord(folder.File("setup.exe").c_str(), folder.File("App.prc").c_str()));
    EXPECT_EQ(0, AppendFileRecord(folder.File("setup.exe").c_str(), folder.File("empty.pdb").c_str()));
    EXPECT_EQ(0, AppendFileRecord(folder.File("setup.exe").c_str(), folder.File("App.prc").c_str()));
    EXPECT_EQ(Stub() + Written(REC_FILE, "App.prc", data) + Written(REC_FILE, "empty.pdb", "") +
                  Written(REC_FILE, "App.prc", data),
              ReadBytes(folder.File("setup.exe")));
    EXPECT_EQ("App.prc (added)\r\r\nempty.pdb (added)\r\r\nApp.prc (added)\r\r\n", Log());
}

TEST(AppendFileRecord, ResolvesARelativeNameAgainstTheCurrentFolder)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub());
    WriteBytes(folder.File("Rel.pqa"), "q");
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    ClearMessageLog();
    int result = AppendFileRecord("setup.exe", "Rel.pqa");
    std::filesystem::current_path(before);
    EXPECT_EQ(0, result);
    EXPECT_EQ(Stub() + Written(REC_FILE, "Rel.pqa", "q"), ReadBytes(folder.File("setup.exe")));
}

TEST(AppendFileRecord, AMissingFileLogsThreeEntriesAndLeavesANewSetupEmpty)
{
    ScratchFolder folder;
    std::string missing = folder.File("missing.prc");
    ClearMessageLog();
    EXPECT_EQ(-1, AppendFileRecord(folder.File("new.exe").c_str(), missing.c_str()));
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + missing + "\r\r\n \r\r\n", Log());
    EXPECT_TRUE(std::filesystem::exists(folder.File("new.exe")));
    EXPECT_EQ("", ReadBytes(folder.File("new.exe")));
}

// A name the installer would refuse is judged before the file is opened: a device opens
// nothing, and the reason is the same whether a file of that name exists or not.
TEST(AppendFileRecord, RefusesADeviceOrReservedNameWithoutOpeningIt)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub() + Written(REC_FILE, "old.prc", "OLD"));
    for (const char *name : { "NUL", "nul.pdb", "aux.pdb", "Con", "q?.pdb", "st*r.prc", "a<b.pdb", "bell\x07.pdb" }) {
        ClearMessageLog();
        std::string path = folder.File(name);
        EXPECT_EQ(-1, AppendFileRecord(folder.File("setup.exe").c_str(), path.c_str())) << name;
        for (char &c : path)
            if (c == '\x07')
                c = '?';
        EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + path +
                      "\r\r\n \r\r\nThe installer would not write a file of this name.\r\r\n",
                  Log());
    }
    EXPECT_EQ(Stub() + Written(REC_FILE, "old.prc", "OLD"), ReadBytes(folder.File("setup.exe")));
}

TEST(AppendFileRecord, AnUnopenableSetupLogsItsPath)
{
    ScratchFolder folder;
    WriteBytes(folder.File("App.prc"), "x");
    std::string setup = folder.File("no-such-folder") + "/setup.exe";
    ClearMessageLog();
    EXPECT_EQ(-1, AppendFileRecord(setup.c_str(), folder.File("App.prc").c_str()));
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + setup + "\r\r\n \r\r\n", Log());
}

TEST(AppendFileRecord, RefusesToAddTheSetupToItselfHoweverItIsSpelt)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub());
    std::string otherSpelling = (folder.path / "." / "setup.exe").string();
    ClearMessageLog();
    EXPECT_EQ(-1, AppendFileRecord(folder.File("setup.exe").c_str(), otherSpelling.c_str()));
    EXPECT_EQ(Stub(), ReadBytes(folder.File("setup.exe")));
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + otherSpelling + "\r\r\n \r\r\n", Log());
}

TEST(AppendFileRecord, CopiesFilesLargerThanOneBlockWhole)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub());
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += (char)(i * 7);
    WriteBytes(folder.File("Big.pdb"), big);
    ClearMessageLog();
    EXPECT_EQ(0, AppendFileRecord(folder.File("setup.exe").c_str(), folder.File("Big.pdb").c_str()));
    EXPECT_EQ(Stub() + Written(REC_FILE, "Big.pdb", big), ReadBytes(folder.File("setup.exe")));
}
