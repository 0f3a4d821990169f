/* byte_copy.h: copies a counted run of bytes between open files in large blocks, so that
   memory stays the same whatever the size. Used by the record writer and the extraction. */
#ifndef PACKWRIGHT_BYTE_COPY_H
#define PACKWRIGHT_BYTE_COPY_H

#include <stdio.h>

static const int COPY_BLOCK_SIZE = 64 * 1024;

// Copies exactly `length` bytes from the current position of `from` to `to`, through
// `block` (COPY_BLOCK_SIZE bytes, the caller's). 0; -1 on a short read; -2 on a failed write.
int CopyBytes(FILE *from, FILE *to, long long length, char *block);

#endif
