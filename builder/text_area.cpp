/* text_area.cpp: the warning for lines wider than the installer's text areas show. Its own
   unit, so that a program that never warns links none of its words. */
#include "builder/text_area.h"

#include <string.h>

#include "builder/command_file.h"
#include "text/message_log.h"

void AppendDecimal(char *to, int value)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    to += strlen(to);
    while (count)
        *to++ = digits[--count];
    *to = '\0';
}

int LogLongLines(int type, const char *text, int length)
{
    int number = 0, first = 0, firstColumns = 0, more = 0;
    for (int start = 0; start < length;) {
        int end = start;
        while (end < length && text[end] != '\n')
            ++end;
        ++number;
        if (end - start > TEXT_AREA_COLUMNS) {
            if (first) {
                ++more;
            } else {
                first = number;
                firstColumns = end - start;
            }
        }
        start = end + 1;
    }
    if (!first)
        return 0;
    // A text section's keyword stands for its record type, as in the compiler's other notes.
    const char *keyword = KeywordOf(type);
    char line[160];
    strcpy(line, keyword ? keyword : "");
    strcat(line, " text: line ");
    AppendDecimal(line, first);
    strcat(line, " has ");
    AppendDecimal(line, firstColumns);
    strcat(line, " characters, and the installer's text area shows ");
    AppendDecimal(line, TEXT_AREA_COLUMNS);
    strcat(line, " of a line");
    if (more) {
        strcat(line, " (");
        AppendDecimal(line, more);
        strcat(line, more == 1 ? " more line is longer too)." : " more lines are longer too).");
    } else {
        strcat(line, ".");
    }
    LogMessage(line);
    return 1;
}
