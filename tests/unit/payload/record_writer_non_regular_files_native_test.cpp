#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "builder/command_file.h"
#include "payload/record_writer.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// What is no regular file, or gives no length for what it holds, is refused at once: a pipe
// with no writer, a device, a /proc file (regular, "0 bytes", yet text), a folder. The alarm
// ends the run if an open waits.
TEST(SpecialFiles, AreRefusedWithoutWaitingAndAddNothing)
{
    ScratchFolder folder;
    ASSERT_EQ(0, mkfifo(folder.File("pipe.pdb").c_str(), 0600));
    std::filesystem::create_directory(folder.File("folder.pdb"));
    WriteBytes(folder.File("setup.exe"), Stub());
    for (const std::string &path : { folder.File("pipe.pdb"), std::string("/dev/zero"), std::string("/dev/null"),
                                     std::string("/proc/self/status"), std::string("/proc/sys"),
                                     folder.File("folder.pdb") }) {
        ClearMessageLog();
        alarm(20);
        EXPECT_EQ(-1, AppendFileRecord(folder.File("setup.exe").c_str(), path.c_str())) << path;
        alarm(0);
        EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + path + "\r\r\n \r\r\n", Log());
        EXPECT_EQ(Stub(), ReadBytes(folder.File("setup.exe"))) << path;
    }
}

// A UTF-8 command file (one with the mark) opens its paths through the UTF-8 call, which
// refuses the same files without waiting.
TEST(SpecialFiles, AreRefusedFromAUtf8CommandFileToo)
{
    ScratchFolder folder;
    ASSERT_EQ(0, mkfifo(folder.File("pipe.pdb").c_str(), 0600));
    std::filesystem::create_directory(folder.File("folder.pdb"));
    WriteBytes(folder.File("setup.exe"), Stub());
    for (const std::string &path : { folder.File("pipe.pdb"), folder.File("folder.pdb") }) {
        WriteBytes(folder.File("commands.txt"), "\xEF\xBB\xBF~ADD\n" + path + "\n");
        ClearMessageLog();
        alarm(20);
        EXPECT_EQ(0, CompileCommandFile(folder.File("setup.exe").c_str(), folder.File("commands.txt").c_str()));
        alarm(0);
        EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + path + "\r\r\n \r\r\n", Log());
        EXPECT_EQ(Stub(), ReadBytes(folder.File("setup.exe"))) << path;
    }
}

// A folder cannot be opened on Windows either, so on a full setup both platforms give that
// reason rather than the count of files.
TEST(SpecialFiles, AFolderOnAFullSetupIsAFileThatCannotBeOpened)
{
    ScratchFolder folder;
    std::string setup = Stub();
    for (int i = 0; i < MAX_FILE_ENTRIES; ++i)
        setup += Written(REC_FILE, "f" + std::to_string(i) + ".pdb", "F");
    WriteBytes(folder.File("setup.exe"), setup);
    std::filesystem::create_directory(folder.File("folder.pdb"));
    WriteBytes(folder.File("commands.txt"), "~ADD\nfolder.pdb\n");
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    ClearMessageLog();
    int compiled = CompileCommandFile("setup.exe", "commands.txt");
    std::filesystem::current_path(before);
    EXPECT_EQ(0, compiled);
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\nfolder.pdb\r\r\n \r\r\n", Log());
    EXPECT_EQ(setup, ReadBytes(folder.File("setup.exe")));
}
