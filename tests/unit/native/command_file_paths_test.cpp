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
    EXPECT_EQ(0, CompileCommandFileCounted(folder.File("setup.exe").c_str(), folder.File("commands.txt").c_str(),
                                           &failed));
    EXPECT_EQ(1, failed);
    EXPECT_EQ("Banner refused: " + path + " is not a bitmap of 325 x 51 pixels in 24-bit colour.\r\r\n", Log());
    EXPECT_EQ(Stub(), ReadBytes(folder.File("setup.exe")));
}
