/* crc32.cpp: CRC-32 eight bytes a step (slicing by eight), so that checking a record costs
   far less than reading it. The tables are made on first use rather than stored, which keeps
   8 KiB out of the program file. */
#include "payload/crc32.h"

#include <string.h>

enum { SLICES = 8 };

static uint32_t g_crcTable[SLICES][256];
static int g_crcTableReady;

static void MakeCrcTables(void)
{
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        g_crcTable[0][byte] = crc;
    }
    // Entry [k][b] is the CRC of byte b followed by k zero bytes.
    for (int slice = 1; slice < SLICES; ++slice)
        for (int byte = 0; byte < 256; ++byte) {
            uint32_t previous = g_crcTable[slice - 1][byte];
            g_crcTable[slice][byte] = (previous >> 8) ^ g_crcTable[0][previous & 0xFF];
        }
    g_crcTableReady = 1;
}

uint32_t Crc32Update(uint32_t crc, const void *data, size_t length)
{
    if (!g_crcTableReady)
        MakeCrcTables();
    const unsigned char *p = (const unsigned char *)data;
    crc = ~crc;
    while (length > 0 && ((uintptr_t)p & 3) != 0) {
        crc = (crc >> 8) ^ g_crcTable[0][(crc ^ *p++) & 0xFF];
        --length;
    }
    // Both targets are little-endian, so a word read holds the next bytes in order.
    while (length >= 8) {
        uint32_t low, high;
        memcpy(&low, p, 4);
        memcpy(&high, p + 4, 4);
        low ^= crc;
        crc = g_crcTable[7][low & 0xFF] ^ g_crcTable[6][(low >> 8) & 0xFF] ^
              g_crcTable[5][(low >> 16) & 0xFF] ^ g_crcTable[4][low >> 24] ^
              g_crcTable[3][high & 0xFF] ^ g_crcTable[2][(high >> 8) & 0xFF] ^
              g_crcTable[1][(high >> 16) & 0xFF] ^ g_crcTable[0][high >> 24];
        p += 8;
        length -= 8;
    }
    while (length-- > 0)
        crc = (crc >> 8) ^ g_crcTable[0][(crc ^ *p++) & 0xFF];
    return ~crc;
}
