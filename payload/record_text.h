/* record_text.h: a text record's data, loaded once and checked: as stored, for the native
   tool and the page, and with the line ends the message dialog needs. */
#ifndef PACKWRIGHT_RECORD_TEXT_H
#define PACKWRIGHT_RECORD_TEXT_H

#include "payload/record_check.h"
#include "payload/scan.h"

// Reads the data of the text record whose header, already read, is at `offset`, as stored:
// *text gets the bytes present before the payload's end (*length of them; a failed read
// leaves zeros after what was read), NUL-terminated, from malloc for the caller to free();
// it stays null when the length is negative or absurd, or memory cannot be had. Returns what
// the installer makes of it, as a RecordDataCheck: RECORD_DATA_WHOLE when it shows the text
// (a record without a checksum is taken as it is, however much of it is present);
// RECORD_DATA_PAST_END for an absurd length, or data with a checksum that is cut short;
// RECORD_DATA_MISMATCH when its CRC-32 does not hold; RECORD_DATA_UNREADABLE when a read
// failed on data with a checksum, or no memory.
int LoadRawRecordText(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                      char **text, int *length);

// The text as the installer shows it, as stored (it ends at its first NUL): null when the
// installer passes over it (LoadRawRecordText says why). From malloc; free() it.
char *LoadShownRecordText(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                          int *length);

// LoadShownRecordText with each "\n" made "\r\n", for the edit control. Null when the
// installer passes over the record, or memory cannot be had. The caller frees it with free().
char *LoadRecordText(const SetupPayload *payload, long long offset, const SetupRecordHeader *header);

// Copies raw[0..length) into out, "\n" becoming "\r\n", and NUL-terminates. `out` must have
// room for length + the number of "\n" + 1 bytes.
void ExpandLineEnds(const char *raw, int length, char *out);

#endif
