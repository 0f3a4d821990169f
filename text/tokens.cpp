/* tokens.cpp: the word rules of command files, the -c command line and a setup's switches.
   What a token or word means is left to its reader. */
#include "text/tokens.h"

#include <stddef.h>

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

char *NextQuotedWord(const char *text, int *pos, char **out)
{
    const char *p = text + *pos;
    while (*p > 0 && *p <= ' ')
        ++p;
    if (*p == '\0')
        return NULL;
    char *word = *out;
    int quoted = 0;
    for (; *p && (quoted || (unsigned char)*p > ' '); ++p) {
        if (*p == '"')
            quoted = !quoted;
        else
            *(*out)++ = *p;
    }
    *(*out)++ = '\0';
    *(*out)++ = '\0';
    *pos = (int)(p - text);
    return word;
}

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}
