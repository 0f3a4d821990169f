/* byte_copy.cpp: block copies between open files; what a failure means is the caller's. */
#include "payload/byte_copy.h"

int CopyBytes(FILE *from, FILE *to, long long length, char *block)
{
    while (length > 0) {
        size_t want = length < COPY_BLOCK_SIZE ? (size_t)length : COPY_BLOCK_SIZE;
        if (fread(block, 1, want, from) != want)
            return -1;
        if (fwrite(block, 1, want, to) != want)
            return -2;
        length -= (long long)want;
    }
    return 0;
}
