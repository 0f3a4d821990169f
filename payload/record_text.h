/* record_text.h: turns a text record's data into text the message dialog can show. */
#ifndef PACKWRIGHT_RECORD_TEXT_H
#define PACKWRIGHT_RECORD_TEXT_H

#include "payload/scan.h"

// Reads the data of the text record whose header, already read, is at `offset`, and returns
// it with each "\n" made "\r\n", NUL-terminated. Bytes past the payload's end read as zero.
// Null when memory cannot be had, the length is negative or absurd, or the record carries a
// CRC-32 that its data does not match. The caller frees the result with free().
char *LoadRecordText(const SetupPayload *payload, long long offset, const SetupRecordHeader *header);

// Copies raw[0..length) into out, "\n" becoming "\r\n", and NUL-terminates. `out` must have
// room for length + the number of "\n" + 1 bytes.
void ExpandLineEnds(const char *raw, long long length, char *out);

#endif
