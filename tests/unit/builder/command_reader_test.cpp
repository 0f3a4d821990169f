#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "builder/command_reader.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// The lines of a UTF-8 file, in Windows-1252, each with whether a character became '?'.
static std::vector<std::pair<std::string, int>> ReadTexts(const std::string &bytes)
{
    ScratchFolder folder;
    WriteBytes(folder.File("commands.txt"), bytes);
    static CommandReader reader;
    EXPECT_EQ(0, OpenCommandReader(folder.File("commands.txt").c_str(), &reader));
    std::vector<std::pair<std::string, int>> lines;
    while (ReadCommandText(&reader) == 0)
        lines.push_back({ reader.line, reader.firstReplaced < COMMAND_LINE_SIZE });
    CloseCommandReader(&reader);
    return lines;
}

TEST(ReadCommandText, DecidesOnceForTheWholeFileWhetherItIsUtf8)
{
    using Lines = std::vector<std::pair<std::string, int>>;
    const struct { const char *what; std::string bytes; Lines lines; } cases[] = {
        { "the mark is no character", "\xef\xbb\xbf" "a\r\n\xef\xbb\xbf\n", { { "a\n", 0 }, { "\n", 0 } } },
        { "a single high byte is Windows-1252", "\xc3\xa9\ncaf\xe9\n", { { "\xc3\xa9\n", 0 }, { "caf\xe9\n", 0 } } },
        { "UTF-8 late in the file", "plain\n\xe2\x82\xac\n", { { "plain\n", 0 }, { "\x80\n", 0 } } },
        { "after a Ctrl-Z nothing counts", "\xc3\xa9\n\x1a\xe9", { { "\xe9\n", 0 } } },
        { "a cut character in a marked file", "\xef\xbb\xbf\xe2\x82\n\xe9", { { "?\n", 1 }, { "?", 1 } } },
        { "an overlong form", "\xef\xbb\xbf\xc0\xaf\n", { { "?\n", 1 } } },
        { "a stray continuation byte after the mark, and after a character",
          "\xef\xbb\xbf\x80\n\xc3\xa9\x80\x80x\n", { { "?\n", 1 }, { "\xe9?x\n", 1 } } },
        { "a carriage return before a line feed", "\xc3\xa9\r\n\r\xc3\xa9\r", { { "\xe9\n", 0 }, { "\r\xe9\r", 0 } } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.lines, ReadTexts(c.bytes)) << c.what;
}
