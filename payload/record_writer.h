/* record_writer.h: appends records to the end of a setup. Never checks or writes the
   program bytes in front of them. */
#ifndef PACKWRIGHT_RECORD_WRITER_H
#define PACKWRIGHT_RECORD_WRITER_H

#include <stdio.h>

// Appends `filePath` as a REC_FILE record named after its final path component and logs
// "<name> (added)". On any failure the setup is left as it was, the three open-failure
// entries are logged, and -1 is returned.
int AppendFileRecord(const char *setupPath, const char *filePath);

// Writes a text record of `type` with text[0..length) at the end of the open setup.
// 0, or -1 when a write failed.
int AppendTextRecord(FILE *setup, int type, const char *text, int length);

// The length of an open setup before a record is appended to it; -1 when it cannot be had.
long long SetupLengthBefore(FILE *setup);

// Closes a setup to which a record was appended from `lengthBefore` on. When the record did
// not reach the disk whole (`written` is 0, or the close fails), cuts the setup back to
// `lengthBefore`, so that it never ends in half a record. 0 when the record stands, else -1.
int CloseAppendedSetup(FILE *setup, const char *setupPath, long long lengthBefore, int written);

#endif
