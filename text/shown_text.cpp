/* shown_text.cpp: control codes shown as '?'. Bytes of 128 and above are letters of the
   ANSI code page and stay as they are. */
#include "text/shown_text.h"

void MaskControlCharacters(char *text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)text[i];
        if ((c >= 1 && c < 32) || c == 127)
            text[i] = '?';
    }
}
