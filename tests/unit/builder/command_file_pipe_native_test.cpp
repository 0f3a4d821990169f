#include <gtest/gtest.h>

#include <unistd.h>

#include "builder/command_file.h"
#include "payload/setup_format.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// A command file given as a pipe (a shell's <(...)) cannot go back to its start, yet it is
// read twice: once to decide whether it is UTF-8, then line by line.
TEST(CompileCommandFile, ReadsACommandFileThatIsAPipe)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub());
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    const std::string commands = "~LICENSE\nCaf\xc3\xa9\n";
    ASSERT_EQ((ssize_t)commands.size(), write(ends[1], commands.data(), commands.size()));
    close(ends[1]);
    const std::string path = "/dev/fd/" + std::to_string(ends[0]);
    ClearMessageLog();
    EXPECT_EQ(0, CompileCommandFile(folder.File("setup.exe").c_str(), path.c_str()));
    close(ends[0]);
    EXPECT_EQ(Stub() + Written(REC_LICENSE, "", "Caf\xe9\n"), ReadBytes(folder.File("setup.exe")));
}
