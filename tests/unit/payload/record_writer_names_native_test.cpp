#include <gtest/gtest.h>

#include "payload/record_writer.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// On POSIX a file name is UTF-8 and a record name Windows-1252: the name is stored in the
// one spelling and logged in the other, or refused whole when it has no Windows-1252 form.
TEST(RecordNamesOnPosix, StoresTheWindows1252SpellingOrRefusesTheFile)
{
    const struct { const char *onDisk; const char *stored; } cases[] = {
        { "Caf\xc3\xa9.prc", "Caf\xe9.prc" },
        { "\xe2\x82\xac\xc5\x93\xe2\x84\xa2 \xc3\xbf.pdb", "\x80\x9c\x99 \xff.pdb" },
        { "\xe6\x97\xa5\xe6\x9c\xac.prc", nullptr },   // no Windows-1252 spelling
        { "Caf\xe9.prc", nullptr },                    // not UTF-8 at all
        { "\xc2\x81.prc", nullptr },                   // U+0081, a control character
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        WriteBytes(folder.File("setup.exe"), Stub());
        WriteBytes(folder.File(c.onDisk), "data");
        ClearMessageLog();
        int result = AppendFileRecord(folder.File("setup.exe").c_str(), folder.File(c.onDisk).c_str());
        if (c.stored) {
            EXPECT_EQ(0, result) << c.onDisk;
            EXPECT_EQ(Stub() + Written(REC_FILE, c.stored, "data"), ReadBytes(folder.File("setup.exe")));
            EXPECT_EQ(std::string(c.onDisk) + " (added)\r\r\n", Log());
        } else {
            EXPECT_EQ(-1, result) << c.onDisk;
            EXPECT_EQ(Stub(), ReadBytes(folder.File("setup.exe"))) << c.onDisk;
            EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + folder.File(c.onDisk) +
                          "\r\r\n \r\r\nThe file's name cannot be spelt in Windows-1252, the code page of "
                          "record names.\r\r\n",
                      Log());
        }
    }
}

// Files that exist here under names the installer would refuse are refused by the writer
// too, with the reason; a backslash is part of a name here, so "a\b.pdb" is not "b.pdb".
TEST(RecordNamesOnPosix, RefusesANameTheInstallerWouldNotWrite)
{
    const char *names[] = { "aux.pdb", "x:y.pdb", "trail.", "blank ", "q?.pdb", "com\xc2\xb9.pdb",
                            "a\\b.pdb", "bell\x07.pdb", "esc\x1b[31m.pdb", "CONIN$" };
    for (const char *name : names) {
        ScratchFolder folder;
        WriteBytes(folder.File("setup.exe"), Stub());
        WriteBytes(folder.File(name), "data");
        WriteBytes(folder.File("b.pdb"), "b");
        ClearMessageLog();
        EXPECT_EQ(-1, AppendFileRecord(folder.File("setup.exe").c_str(), folder.File(name).c_str())) << name;
        EXPECT_EQ(Stub(), ReadBytes(folder.File("setup.exe"))) << name;
        std::string shown = folder.File(name);
        for (char &c : shown)
            if ((unsigned char)c < 32)
                c = '?';
        EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + shown +
                      "\r\r\n \r\r\nThe installer would not write a file of this name.\r\r\n",
                  Log());
    }
}
