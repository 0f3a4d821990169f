/* tokens.cpp: whitespace-delimited tokens, for the -c command line and the command file. */
#include "text/tokens.h"

static int IsTokenSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int NextToken(const char *text, int *pos)
{
    while (text[*pos] != '\0' && IsTokenSpace(text[*pos]))
        ++*pos;
    int length = 0;
    while (text[*pos + length] != '\0' && !IsTokenSpace(text[*pos + length]))
        ++length;
    return length;
}
