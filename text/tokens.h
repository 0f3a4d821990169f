/* tokens.h: the two word rules of this program's inputs: the blank-separated tokens of
   command files and of the -c command line, and the quoted words of a setup's own command
   line. They sit below startup/, builder/ and installer/, so that none imports another. */
#ifndef PACKWRIGHT_TOKENS_H
#define PACKWRIGHT_TOKENS_H

// Moves *pos over whitespace (space, \t, \n, \v, \f, \r), then returns the length of the
// token that starts there. *pos is left at the token's start. Bytes above 127 are token
// characters.
int NextToken(const char *text, int *pos);

#endif
