/* byte_copy.cpp: block copies between open files; what a failure means is the caller's. */
#include "payload/byte_copy.h"

#include <stdint.h>
#include <stdlib.h>

#include "payload/crc32.h"

// The block starts on a page. The system copies into and out of a buffer that starts a few
// bytes into a page several times slower (reads into one 16 bytes past a page boundary ran
// at a sixth of the speed on this project's AMD test machine), and malloc promises no such
// alignment: glibc's puts a block this large exactly 16 bytes into a page.
enum { BLOCK_ALIGNMENT = 4096 };

int CopyBytes(HostFile from, HostFile to, long long length, uint32_t *crc, const CopyWatch *watch)
{
    // One block for the whole run; its size bounds the memory a copy of any length takes.
    char *allocation = (char *)malloc(COPY_BLOCK_SIZE + BLOCK_ALIGNMENT);
    if (!allocation)
        return -1;
    char *block = allocation + (BLOCK_ALIGNMENT - (uintptr_t)allocation % BLOCK_ALIGNMENT) %
                                   BLOCK_ALIGNMENT;
    int result = 0;
    while (length > 0 && result == 0) {
        int want = length < COPY_BLOCK_SIZE ? (int)length : COPY_BLOCK_SIZE;
        if (HostRead(from, block, want) != want)
            result = -1;
        else if (to && HostWrite(to, block, want) != 0)
            result = -2;
        else
            *crc = Crc32Update(*crc, block, (size_t)want);
        if (watch && result == 0)
            watch->copied(watch->context, want);
        length -= want;
    }
    free(allocation);
    return result;
}
