/* byte_copy.cpp: block copies between open files; what a failure means is the caller's. */
#include "payload/byte_copy.h"

#include <stdlib.h>

#include "payload/crc32.h"

int CopyBytes(HostFile from, HostFile to, long long length, uint32_t *crc)
{
    // One block for the whole run; its size bounds the memory a copy of any length takes.
    char *block = (char *)malloc(COPY_BLOCK_SIZE);
    if (!block)
        return -1;
    int result = 0;
    while (length > 0 && result == 0) {
        int want = length < COPY_BLOCK_SIZE ? (int)length : COPY_BLOCK_SIZE;
        if (HostRead(from, block, want) != want)
            result = -1;
        else if (HostWrite(to, block, want) != 0)
            result = -2;
        else
            *crc = Crc32Update(*crc, block, (size_t)want);
        length -= want;
    }
    free(block);
    return result;
}
