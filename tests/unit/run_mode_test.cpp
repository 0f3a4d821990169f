#include <gtest/gtest.h>

#include "startup/run_mode.h"
#include "text/tokens.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

TEST(NextToken, SkipsEveryWhitespaceKindAndLeavesPosAtTheToken)
{
    const struct { const char *text; int startPos, length, pos; } cases[] = {
        { "-c a b", 0, 2, 0 },
        { " \t\n\v\f\rtok en", 0, 3, 6 },
        { "-c a b", 2, 1, 3 },
        { "   ", 0, 0, 3 },
        { "", 0, 0, 0 },
        { "caf\xe9\xa0x y", 0, 6, 0 },  // bytes above 127, 0xA0 too, are token characters
    };
    for (const auto &c : cases) {
        // A start on a blank moves pos on: from 2 in "-c a b" the token is the "a" at 3, with
        // length 1.
        int pos = c.startPos;
        EXPECT_EQ(c.length, NextToken(c.text, &pos)) << c.text;
        EXPECT_EQ(c.pos, pos) << c.text;
    }
}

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
