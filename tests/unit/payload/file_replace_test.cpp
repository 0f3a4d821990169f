#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "payload/file_replace.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// A write that did not finish leaves the target as it was and no temporary beside it, without
// the temporary's name being asked to delete anything.
TEST(CommitTemp, MovesAWholeTemporaryOverTheTargetAndLeavesNothingOfAnother)
{
    for (int complete : { 0, 1 }) {
        ScratchFolder folder;
        const std::string target = folder.File("hello.prc");
        WriteBytes(target, "old bytes");
        char tempPath[TEMP_PATH_SIZE];
        HostFile temp = CreateTempBeside(target.c_str(), tempPath);
        ASSERT_NE(nullptr, temp);
        EXPECT_EQ(folder.File("packwright-0.tmp"), tempPath);
        ASSERT_EQ(0, HostWrite(temp, "new", 3));
        EXPECT_EQ(complete ? 0 : -1, CommitTemp(temp, tempPath, target.c_str(), complete));
        EXPECT_EQ(complete ? "new" : "old bytes", ReadBytes(target)) << complete;
        EXPECT_EQ(std::vector<std::string>{ "hello.prc" }, FolderNames(folder.path)) << complete;
    }
}

// Files that already carry a temporary's name are no business of this run, whoever left them.
TEST(CreateTempBeside, PassesOverTheNamesOfFilesThereAndLeavesThemAsTheyAre)
{
    ScratchFolder folder;
    WriteBytes(folder.File("packwright-0.tmp"), "someone's notes");
    std::filesystem::create_directory(folder.path / "packwright-1.tmp");
    const std::string target = folder.File("hello.prc");
    char tempPath[TEMP_PATH_SIZE];
    HostFile temp = CreateTempBeside(target.c_str(), tempPath);
    ASSERT_NE(nullptr, temp);
    EXPECT_EQ(folder.File("packwright-2.tmp"), tempPath);
    char secondPath[TEMP_PATH_SIZE];
    HostFile second = CreateTempBeside(target.c_str(), secondPath);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(folder.File("packwright-3.tmp"), secondPath) << "the name of one being written is taken";
    EXPECT_EQ(-1, CommitTemp(second, secondPath, target.c_str(), 0));
    ASSERT_EQ(0, HostWrite(temp, "new", 3));
    EXPECT_EQ(0, CommitTemp(temp, tempPath, target.c_str(), 1));
    EXPECT_EQ((std::vector<std::string>{ "hello.prc", "packwright-0.tmp", "packwright-1.tmp" }), FolderNames(folder.path));
    EXPECT_EQ("someone's notes", ReadBytes(folder.File("packwright-0.tmp")));
    EXPECT_EQ("new", ReadBytes(target));
}
