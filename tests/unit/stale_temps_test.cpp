#include <gtest/gtest.h>

#include <filesystem>

#include "payload/file_replace.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// What a killed install left in the install folder: only the program's own temporaries go,
// so that the next sync does not take them for files to install.
TEST(RemoveStaleTemps, RemovesTheProgramsTemporariesAndNothingElse)
{
    ScratchFolder folder;
    const struct {
        const char *name;
        bool removed;
    } files[] = {
        { "packwright-0.tmp", true },     { "packwright-17.tmp", true },
        { "packwright-999.tmp", true },   { "packwright-1000.tmp", false },
        { "packwright-.tmp", false },     { "packwright-x.tmp", false },
        { "packwright-1.tmp.pdb", false }, { "packwright-1.tmpx", false },
        { "other.tmp", false },           { "hello-v1.prc", false },
    };
    for (const auto &f : files)
        WriteBytes(folder.File(f.name), "left behind");
    std::filesystem::create_directory(folder.path / "packwright-5.tmp");
    RemoveStaleTemps(folder.File("").c_str());
    for (const auto &f : files)
        EXPECT_EQ(!f.removed, std::filesystem::exists(folder.File(f.name))) << f.name;
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "packwright-5.tmp")) << "a folder of that name";
}
