/* byte_copy.h: copies a counted run of bytes between open files in large blocks, taking
   their CRC-32 on the way, so that memory stays the same whatever the size. Used by the
   record writer, the extraction and the bare copy of the program. */
#ifndef PACKWRIGHT_BYTE_COPY_H
#define PACKWRIGHT_BYTE_COPY_H

#include <stdint.h>

#include "platform/host.h"

enum { COPY_BLOCK_SIZE = 256 * 1024 };

// Told after each block a copy has written, with the block's size in bytes.
struct CopyWatch {
    void (*copied)(void *context, int bytes);
    void *context;
};

// Copies exactly `length` bytes from the current position of `from` to that of `to` and
// extends *crc over them; a null `to` only reads them. `watch`, when not null, is told of
// each block. 0; -1 when the data ends early or a read fails; -2 on a failed write.
int CopyBytes(HostFile from, HostFile to, long long length, uint32_t *crc, const CopyWatch *watch);

#endif
