#include <gtest/gtest.h>

#include <string>

#include "builder/text_area.h"
#include "payload/setup_format.h"
#include "text/message_log.h"

TEST(LogLongLines, NamesTheFirstLineWiderThanTheTextAreaAndCountsTheOthers)
{
    const std::string fits(TEXT_AREA_COLUMNS, 'x'), wide(TEXT_AREA_COLUMNS + 1, 'x');
    const struct { int type; std::string text; const char *logged; } cases[] = {
        { REC_LICENSE, fits + "\n" + fits, "" },
        { REC_LICENSE, fits + "\n" + wide + "\n", "~LICENSE text: line 2 has 78 characters, and the installer's "
          "text area shows 77 of a line.\r\r\n" },
        // The last line needs no line feed, and a blank line is a line.
        { REC_INFORMATION, "\n" + wide + "\nshort\n" + wide + "yy", "~INFORMATION text: line 2 has 78 characters, "
          "and the installer's text area shows 77 of a line (1 more line is longer too).\r\r\n" },
        { REC_INFORMATION, wide + "\n" + wide + "\n" + wide, "~INFORMATION text: line 1 has 78 characters, "
          "and the installer's text area shows 77 of a line (2 more lines are longer too).\r\r\n" },
    };
    for (const auto &c : cases) {
        ClearMessageLog();
        EXPECT_EQ(c.logged[0] != '\0', LogLongLines(c.type, c.text.data(), (int)c.text.size())) << c.text;
        EXPECT_EQ(c.logged, std::string(g_messageLog.text)) << c.text;
    }
}
