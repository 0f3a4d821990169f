/* tokens.h: the one tokenizer of command lines and command files. It sits below both
   startup/ and builder/, so that neither has to import the other. */
#ifndef PACKWRIGHT_TOKENS_H
#define PACKWRIGHT_TOKENS_H

// Moves *pos over whitespace (space, \t, \n, \v, \f, \r), then returns the length of the
// token that starts there. *pos is left at the token's start. Bytes above 127 are token
// characters.
int NextToken(const char *text, int *pos);

#endif
