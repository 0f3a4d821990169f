/* shown_text.h: text from a setup or a command file as the user sees it. A stored name is
   shown, never obeyed: a line break or another control code in it could break a report
   line in two or forge one. What is written to disk keeps the name as stored. */
#ifndef PACKWRIGHT_SHOWN_TEXT_H
#define PACKWRIGHT_SHOWN_TEXT_H

#include <stddef.h>

// Replaces each control character (1 to 31, and 127) of text[0..length) with '?'.
void MaskControlCharacters(char *text, size_t length);

#endif
