/* text_area.h: how much of a line the installer's licence and information areas show, and
   the warning for a text whose lines are wider. The dialogs themselves are ui/'s. */
#ifndef PACKWRIGHT_TEXT_AREA_H
#define PACKWRIGHT_TEXT_AREA_H

// The characters of a line that the installer's licence and information areas show: they do
// not wrap, and cut a longer line at their right edge with no scroll bar. Their font is
// proportional: this is a line of English prose, as the dialog shows it at any scale; a
// line of narrow letters shows more, one of capitals or digits fewer (62 digits).
enum { TEXT_AREA_COLUMNS = 77 };

// Logs one warning for the text record of `type` (REC_LICENSE or REC_INFORMATION) whose
// stored text, `length` bytes with lines ended by '\n', has lines longer than
// TEXT_AREA_COLUMNS characters: it names the first of them and counts the others. 1 when it
// warned, else 0.
int LogLongLines(int type, const char *text, int length);

// Appends `value` (not negative) in decimal to the string `to`, for the warnings' numbers:
// the printf family would cost the program more than all of the compiler.
void AppendDecimal(char *to, int value);

#endif
