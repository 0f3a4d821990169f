#include <gtest/gtest.h>

#include "payload/record_text.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// Loads a text record's data the way the installer does: from just after its header.
static std::string LoadText(const std::string &data, long long length)
{
    return LoadFirstText(Header(REC_INFORMATION, "", (int32_t)length) + data);
}

TEST(LoadRecordText, ShowsTextsReadyForTheEditControl)
{
    const struct { const char *what; std::string data; long long length; std::string shown; } cases[] = {
        { "line feeds become CR LF", "a\nb\n", 4, "a\r\nb\r\n" },
        { "a lone CR stays", "a\rb", 3, "a\rb" },
        { "empty text", "", 0, "" },
        { "cut short by the end of the file", "abc", 10, "abc" },
        { "shown up to a NUL", std::string("ab\0cd", 5), 5, "ab" },
        { "negative length is passed over", "abc", -1, "<none>" },
        { "absurd length is passed over", "abc", 0x7FFFFFFF, "<none>" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown, LoadText(c.data, c.length)) << c.what;
}
