/* record_text.h: turns a text record's data into text the message dialog can show. */
#ifndef PACKWRIGHT_RECORD_TEXT_H
#define PACKWRIGHT_RECORD_TEXT_H

#include <stdio.h>

// Reads `length` bytes from the current position (missing bytes read as zero) and returns
// them with each "\n" made "\r\n", NUL-terminated; or null when memory cannot be had or
// `length` is negative or absurd. The caller frees the result with free().
char *LoadRecordText(FILE *setup, long long length);

// Copies raw[0..length) into out, "\n" becoming "\r\n", and NUL-terminates. `out` must have
// room for length + the number of "\n" + 1 bytes.
void ExpandLineEnds(const char *raw, long long length, char *out);

#endif
