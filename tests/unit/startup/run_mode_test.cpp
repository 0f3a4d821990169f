#include <gtest/gtest.h>

#include "startup/run_mode.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

TEST(IsBareStub, TellsTheBareProgramFromASetupAndAMissingFile)
{
    ScratchFolder folder;
    WriteBytes(folder.File("bare.exe"), Stub());
    WriteBytes(folder.File("setup.exe"), Stub() + "x");
    WriteBytes(folder.File("short.exe"), Stub().substr(1));
    EXPECT_EQ(1, IsBareStub(OpenedFile(folder.File("bare.exe")).Payload()));
    EXPECT_EQ(0, IsBareStub(OpenedFile(folder.File("setup.exe")).Payload()));
    EXPECT_EQ(0, IsBareStub(OpenedFile(folder.File("short.exe")).Payload()));
    EXPECT_EQ(-1, IsBareStub(OpenedFile(folder.File("missing.exe")).Payload()));
}

TEST(CommandLineTail, SkipsTheProgramNameAndTheBlanksAfterIt)
{
    const struct { const char *commandLine; const char *tail; } cases[] = {
        { "packwright.exe -c a b", "-c a b" },
        { "\"C:\\Program Files\\packwright.exe\"-c a", "-c a" },
        { "\"C:\\My Setups\\setup.exe\" \t ", "" },
        { "setup.exe\t\x01 x", "x" },
        { "\"unterminated name", "" },
        { "setup.exe", "" },
    };
    for (const auto &c : cases)
        EXPECT_STREQ(c.tail, CommandLineTail(c.commandLine)) << c.commandLine;
}
