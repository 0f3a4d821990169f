/* scan.h: lists the files recorded after the program's own bytes and finds the licence. */
#ifndef PACKWRIGHT_SCAN_H
#define PACKWRIGHT_SCAN_H

#include <stdio.h>
#include "payload/setup_format.h"

// Offset of the record that follows the one at `offset`, or -1 when the walk must end
// (a negative length, or an offset that would overflow).
long long NextRecordOffset(long long offset, const SetupRecordHeader *header);

// Seeks to `offset` and reads the header there. 0, or -1 when no whole header is left.
int ReadRecordHeader(FILE *setup, long long offset, SetupRecordHeader *header);

// Fills files[0..*count) with the names of the REC_FILE records (at most `max`) and sets
// *licenceOffset to the first REC_LICENSE header's offset, or -1. 0 after a walk; -1 and
// "Error in setup file." logged when the setup cannot be opened.
int ScanPayload(const char *setupPath, FileList *files, int *count, int max,
                long long *licenceOffset);

#endif
