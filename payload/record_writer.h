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

#endif
