/* tokens.h: the two word rules of this program's inputs: the blank-separated tokens of
   command files and of the -c command line, and the quoted words of a setup's own command
   line. They sit below startup/, builder/ and installer/, so that none imports another. */
#ifndef PACKWRIGHT_TOKENS_H
#define PACKWRIGHT_TOKENS_H

// Moves *pos over whitespace (space, \t, \n, \v, \f, \r), then returns the length of the
// token that starts there. *pos is left at the token's start. Bytes above 127 are token
// characters.
int NextToken(const char *text, int *pos);

// Copies the next word of `text` at *pos into *out, followed by a NUL and one spare byte,
// and moves both on; *out needs room for the rest of the text and 2 bytes. A word runs to
// the next byte from 1 to 32 outside double quotes, which are dropped, as a Windows command
// line is split: "/D=C:\My Files" and /D="C:\My Files" are one word. The word's start in
// *out, or null when only blanks are left.
char *NextQuotedWord(const char *text, int *pos, char **out);

// `c` in upper case when it is an ASCII letter, else `c` itself: no other byte has a case
// to the names and switches compared with it.
char UpperAscii(char c);

#endif
