#include <gtest/gtest.h>

#include "builder/command_file.h"
#include "payload/setup_format.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// A UTF-8 command file's paths are logged as spelt there, up to four bytes a character, so a
// line's path may run to some two thousand bytes; here the file system takes one of them.
TEST(CompileCommandFilePaths, ALongBannerPathIsLoggedWholeInItsRefusal)
{
    ScratchFolder folder;
    std::string path = folder.path.string();
    std::string level;
    for (int i = 0; i < 120; ++i)
        level += "\xc3\xa9";  // 'é': 240 bytes a folder, within the 255 a name may have
    for (int i = 0; i < 3; ++i) {
        path += "/" + level;
        std::filesystem::create_directory(path);
    }
    path += "/banner.bmp";
    ASSERT_GT(path.size(), 760u);
    WriteBytes(path, "not a bitmap at all, and shorter than a bitmap's headers");
    WriteBytes(folder.File("setup.exe"), Stub());
    WriteBytes(folder.File("commands.txt"), "~BANNER " + path + "\n");
    ClearMessageLog();
    int failed = -1;
    EXPECT_EQ(0, CompileCommandFileReported(folder.File("setup.exe").c_str(), folder.File("commands.txt").c_str(),
                                            nullptr, &failed));
    EXPECT_EQ(1, failed);
    EXPECT_EQ("Banner refused: " + path + " is not a bitmap of 325 x 51 pixels in 24-bit or 32-bit colour.\r\r\n", Log());
    EXPECT_EQ(Stub(), ReadBytes(folder.File("setup.exe")));
}

// A Windows-1252 command file names "Café.pdb" with the byte 0xE9, and the setup stores that
// byte as the Windows program does. Here the file's name is UTF-8, as Wine spells it for the
// Windows program too; a file whose name is the Windows-1252 bytes themselves is taken where
// there is no such name.
TEST(CompileCommandFilePaths, AWindows1252FileNamesItsFilesAsTheWindowsProgramDoes)
{
    const std::string utf8Name = "Caf\xc3\xa9.pdb", windowsName = "Caf\xe9.pdb";
    const struct {
        const char *what;
        std::vector<std::pair<std::string, std::string>> onDisk;
        std::string data;  // of the record, empty for none
    } cases[] = {
        { "under its UTF-8 name", { { utf8Name, "UTF-8" } }, "UTF-8" },
        { "under its Windows-1252 bytes", { { windowsName, "bytes" } }, "bytes" },
        { "under both", { { utf8Name, "UTF-8" }, { windowsName, "bytes" } }, "UTF-8" },
        { "under neither", {}, "" },
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        for (const auto &file : c.onDisk)
            WriteBytes(folder.File(file.first), file.second);
        WriteBytes(folder.File("setup.exe"), Stub());
        // Not UTF-8 throughout, so read byte for byte: the name's one byte stands for 'é'.
        WriteBytes(folder.File("commands.txt"), "~LICENSE\nfrom \xe0 to \xe9\n~ADD\n" + folder.File(windowsName) + "\n");
        ClearMessageLog();
        int failed = -1;
        EXPECT_EQ(0, CompileCommandFileReported(folder.File("setup.exe").c_str(), folder.File("commands.txt").c_str(),
                                                nullptr, &failed));
        std::string records = Written(REC_LICENSE, "", "from \xe0 to \xe9\n");
        if (!c.data.empty()) {
            records += Written(REC_FILE, windowsName, c.data);
            EXPECT_EQ(windowsName + " (added)\r\r\n", Log()) << c.what;
        } else {
            EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + folder.File(windowsName) + "\r\r\n \r\r\n", Log())
                << c.what;
        }
        EXPECT_EQ(c.data.empty() ? 1 : 0, failed) << c.what;
        EXPECT_TRUE(SameBytes(Stub() + records, ReadBytes(folder.File("setup.exe")))) << c.what;
    }
}

// The bitmap a Windows-1252 ~BANNER line names is opened as its ~ADD files are.
TEST(CompileCommandFilePaths, AWindows1252FileNamesItsBannerAsItsFiles)
{
    ScratchFolder folder;
    WriteBytes(folder.File("b\xc3\xa9.bmp"), "no bitmap");
    WriteBytes(folder.File("setup.exe"), Stub());
    WriteBytes(folder.File("commands.txt"), "~BANNER " + folder.File("b\xe9.bmp") + "\n");
    ClearMessageLog();
    EXPECT_EQ(0, CompileCommandFile(folder.File("setup.exe").c_str(), folder.File("commands.txt").c_str()));
    EXPECT_EQ("Banner refused: " + folder.File("b\xe9.bmp") + " is not a bitmap of 325 x 51 pixels in 24-bit or 32-bit colour.\r\r\n",
              Log());
}
