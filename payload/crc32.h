/* crc32.h: the CRC-32 that every record carries for its data: the common one (reflected
   polynomial 0xEDB88320, initial value and final xor 0xFFFFFFFF), as zlib's crc32 gives it. */
#ifndef PACKWRIGHT_CRC32_H
#define PACKWRIGHT_CRC32_H

#include <stddef.h>
#include <stdint.h>

// The CRC of the bytes so far (`crc`, 0 for none) extended by data[0..length). Folds with
// carry-less multiplication where the processor has it, else uses the tables below.
uint32_t Crc32Update(uint32_t crc, const void *data, size_t length);

// The same CRC from tables alone, eight bytes a step: what processors without carry-less
// multiplication get, and what every CPU uses for the last bytes of a run.
uint32_t Crc32UpdateTable(uint32_t crc, const void *data, size_t length);

#endif
