#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "text/tokens.h"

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
        int pos = c.startPos;
        EXPECT_EQ(c.length, NextToken(c.text, &pos)) << c.text;
        EXPECT_EQ(c.pos, pos) << c.text;
    }
}

TEST(NextQuotedWord, SplitsAtBlanksOutsideQuotesAndDropsTheQuotes)
{
    const struct { const char *text; std::vector<std::string> words; } cases[] = {
        { "/S /D=\"C:\\My Files\" x", { "/S", "/D=C:\\My Files", "x" } },
        { "\"/D=C:\\My Files\"", { "/D=C:\\My Files" } },
        { " \t\r\n\x01" "a\x1f b", { "a", "b" } },  // every byte up to 32 is a blank
        { "a\"\"b \"\"", { "ab", "" } },          // an empty pair of quotes is a word
        { "\"a b", { "a b" } },                   // an unclosed quote runs to the end
        { "\xa0x \xe9", { "\xa0x", "\xe9" } },  // bytes above 127 are word bytes
        { "", {} },
        { " \t ", {} },
    };
    for (const auto &c : cases) {
        std::string room(2 * strlen(c.text) + 2, '#');
        char *out = &room[0];
        int pos = 0;
        std::vector<std::string> words;
        for (char *word; (word = NextQuotedWord(c.text, &pos, &out)) != nullptr;) {
            words.push_back(word);
            // The NUL and the spare byte after it are the caller's room to end a folder.
            EXPECT_EQ(word + words.back().size() + 2, out) << c.text;
            EXPECT_EQ('\0', out[-1]) << c.text;
        }
        EXPECT_EQ(c.words, words) << c.text;
    }
}

TEST(UpperAscii, RaisesAsciiLettersOnly)
{
    const char *from = "az`{AZ@[\xe9\xff\x9a" "09";
    const char *to = "AZ`{AZ@[\xe9\xff\x9a" "09";
    for (int i = 0; from[i]; ++i)
        EXPECT_EQ(to[i], UpperAscii(from[i])) << i;
}
