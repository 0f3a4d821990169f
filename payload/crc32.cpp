/* crc32.cpp: CRC-32 at memory speed, so that checking a record costs far less than reading
   it. On x86 processors with carry-less multiplication (PCLMULQDQ, in every one made since
   2011) the data is folded 64 bytes a step, or 128 bytes a step in 256-bit registers where
   the processor multiplies those too (VPCLMULQDQ with AVX2, about twice as fast again);
   otherwise, and for the last bytes of a run, sixteen bytes a step come from tables (slicing
   by sixteen: 2.3 GB/s in the 32-bit program, where slicing by eight stays below 2). The
   tables are made on first use rather than stored, which keeps 16 KiB out of the program
   file. */
#include "payload/crc32.h"

#include <string.h>

enum { SLICES = 16, FOLD_MINIMUM = 64, WIDE_FOLD_MINIMUM = 256 };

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

uint32_t Crc32UpdateTable(uint32_t crc, const void *data, size_t length)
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
    while (length >= 16) {
        uint32_t a, b, c, d;
        memcpy(&a, p, 4);
        memcpy(&b, p + 4, 4);
        memcpy(&c, p + 8, 4);
        memcpy(&d, p + 12, 4);
        a ^= crc;
        crc = g_crcTable[15][a & 0xFF] ^ g_crcTable[14][(a >> 8) & 0xFF] ^
              g_crcTable[13][(a >> 16) & 0xFF] ^ g_crcTable[12][a >> 24] ^
              g_crcTable[11][b & 0xFF] ^ g_crcTable[10][(b >> 8) & 0xFF] ^
              g_crcTable[9][(b >> 16) & 0xFF] ^ g_crcTable[8][b >> 24] ^
              g_crcTable[7][c & 0xFF] ^ g_crcTable[6][(c >> 8) & 0xFF] ^
              g_crcTable[5][(c >> 16) & 0xFF] ^ g_crcTable[4][c >> 24] ^
              g_crcTable[3][d & 0xFF] ^ g_crcTable[2][(d >> 8) & 0xFF] ^
              g_crcTable[1][(d >> 16) & 0xFF] ^ g_crcTable[0][d >> 24];
        p += 16;
        length -= 16;
    }
    while (length-- > 0)
        crc = (crc >> 8) ^ g_crcTable[0][(crc ^ *p++) & 0xFF];
    return ~crc;
}

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#include <immintrin.h>
#include <wmmintrin.h>

// 1 when the processor has carry-less multiplication and SSE2; asked once.
static int CanFold(void)
{
    static int known, can;
    if (!known) {
        unsigned eax, ebx, ecx, edx;
        can = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_PCLMUL) && (edx & bit_SSE2);
        known = 1;
    }
    return can;
}

// 1 when the processor multiplies 256-bit registers without carries (VPCLMULQDQ, AVX2) and
// the system keeps their upper halves (XCR0 bits 1 and 2); asked once.
static int CanFoldWide(void)
{
    static int known, can;
    if (!known) {
        unsigned eax, ebx, ecx, edx;
        int avx = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_PCLMUL) &&
                  (ecx & bit_AVX) && (ecx & bit_OSXSAVE);
        if (avx) {
            unsigned stateLow, stateHigh;
            __asm__("xgetbv" : "=a"(stateLow), "=d"(stateHigh) : "c"(0));
            avx = (stateLow & 6) == 6;
        }
        can = avx && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_AVX2) &&
              (ecx & bit_VPCLMULQDQ);
        known = 1;
    }
    return can;
}

// One fold: the 128 bits of `state` moved 128 (or, with the wider constants, 512) bits on
// and added to `data`. The constants are x^(n+32) and x^(n-32) mod P, bit-reflected.
__attribute__((target("sse2,pclmul"))) static inline __m128i Fold(__m128i state, __m128i constants, __m128i data)
{
    __m128i low = _mm_clmulepi64_si128(state, constants, 0x00);
    __m128i high = _mm_clmulepi64_si128(state, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), data);
}

// The last steps of a fold, from one 128-bit `state` that holds everything before p: the
// remaining 16-byte blocks of p[0..length) folded in, then 128 bits reduced to 64 and to 32
// by Barrett reduction. Returns the CRC register (inverted, as the table loop keeps it).
__attribute__((target("sse2,pclmul"))) static inline uint32_t FinishFold(__m128i state, const unsigned char *p, size_t length)
{
    const __m128i by128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i by64 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i polynomial = _mm_set_epi64x(0x1f7011641, 0x1db710641);  // mu, then P
    const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);
    for (; length >= 16; p += 16, length -= 16)
        state = Fold(state, by128, _mm_loadu_si128((const __m128i *)p));
    // 128 bits to 64: the low half moved on by 64 bits onto the high half.
    state = _mm_xor_si128(_mm_srli_si128(state, 8), _mm_clmulepi64_si128(state, by128, 0x10));
    // 64 to 32 more: the low 32 bits moved on by 32 onto the rest.
    state = _mm_xor_si128(_mm_srli_si128(state, 4),
                          _mm_clmulepi64_si128(_mm_and_si128(state, low32), by64, 0x00));
    // Barrett reduction: the quotient by P from mu, then the remainder.
    __m128i quotient = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(state, low32), polynomial, 0x10), low32);
    state = _mm_xor_si128(state, _mm_clmulepi64_si128(quotient, polynomial, 0x00));
    return (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(state, 4));
}

// The CRC register (inverted, as the table loop keeps it) carried over data[0..length),
// `length` a multiple of 16 and at least 64: four lanes of 16 bytes folded 64 bytes a step,
// then folded into one and finished.
__attribute__((target("sse2,pclmul"))) static uint32_t FoldCrc(uint32_t crc, const unsigned char *p, size_t length)
{
    const __m128i by512 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i by128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    __m128i lane0 = _mm_xor_si128(_mm_loadu_si128((const __m128i *)p), _mm_cvtsi32_si128((int)crc));
    __m128i lane1 = _mm_loadu_si128((const __m128i *)(p + 16));
    __m128i lane2 = _mm_loadu_si128((const __m128i *)(p + 32));
    __m128i lane3 = _mm_loadu_si128((const __m128i *)(p + 48));
    for (p += 64, length -= 64; length >= 64; p += 64, length -= 64) {
        lane0 = Fold(lane0, by512, _mm_loadu_si128((const __m128i *)p));
        lane1 = Fold(lane1, by512, _mm_loadu_si128((const __m128i *)(p + 16)));
        lane2 = Fold(lane2, by512, _mm_loadu_si128((const __m128i *)(p + 32)));
        lane3 = Fold(lane3, by512, _mm_loadu_si128((const __m128i *)(p + 48)));
    }
    return FinishFold(Fold(Fold(Fold(lane0, by128, lane1), by128, lane2), by128, lane3), p, length);
}

// Fold on two 128-bit lanes at once, each moved on by the distance `constants` stand for.
__attribute__((target("avx2,vpclmulqdq,pclmul"))) static inline __m256i FoldWide(__m256i state, __m256i constants, __m256i data)
{
    __m256i low = _mm256_clmulepi64_epi128(state, constants, 0x00);
    __m256i high = _mm256_clmulepi64_epi128(state, constants, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(low, high), data);
}

// As FoldCrc with four 256-bit lanes, 128 bytes a step; `length` a multiple of 16 and at
// least WIDE_FOLD_MINIMUM. The lanes are folded into one by 256 bits, its two halves into one
// by 128, and that is finished as FoldCrc's. Vectors never cross a call here: a 32-bit caller
// without these instructions enabled would pass them differently.
__attribute__((target("avx2,vpclmulqdq,pclmul"))) static uint32_t FoldCrcWide(uint32_t crc, const unsigned char *p, size_t length)
{
    // x^(n+32) and x^(n-32) mod P, bit-reflected, for n = 1024 and 256, in both halves.
    const __m256i by1024 = _mm256_set_epi64x(0x14a7fe880, 0x1e88ef372, 0x14a7fe880, 0x1e88ef372);
    const __m256i by256 = _mm256_set_epi64x(0x15a546366, 0x0f1da05aa, 0x15a546366, 0x0f1da05aa);
    const __m128i by128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    __m256i lane0 = _mm256_xor_si256(_mm256_loadu_si256((const __m256i *)p),
                                     _mm256_zextsi128_si256(_mm_cvtsi32_si128((int)crc)));
    __m256i lane1 = _mm256_loadu_si256((const __m256i *)(p + 32));
    __m256i lane2 = _mm256_loadu_si256((const __m256i *)(p + 64));
    __m256i lane3 = _mm256_loadu_si256((const __m256i *)(p + 96));
    for (p += 128, length -= 128; length >= 128; p += 128, length -= 128) {
        lane0 = FoldWide(lane0, by1024, _mm256_loadu_si256((const __m256i *)p));
        lane1 = FoldWide(lane1, by1024, _mm256_loadu_si256((const __m256i *)(p + 32)));
        lane2 = FoldWide(lane2, by1024, _mm256_loadu_si256((const __m256i *)(p + 64)));
        lane3 = FoldWide(lane3, by1024, _mm256_loadu_si256((const __m256i *)(p + 96)));
    }
    __m256i state = FoldWide(FoldWide(FoldWide(lane0, by256, lane1), by256, lane2), by256, lane3);
    __m128i halves = Fold(_mm256_castsi256_si128(state), by128, _mm256_extracti128_si256(state, 1));
    return FinishFold(halves, p, length);
}
#else
static int CanFold(void)
{
    return 0;
}

static int CanFoldWide(void)
{
    return 0;
}

static uint32_t FoldCrc(uint32_t crc, const unsigned char *, size_t)
{
    return crc;
}

static uint32_t FoldCrcWide(uint32_t crc, const unsigned char *, size_t)
{
    return crc;
}
#endif

uint32_t Crc32Update(uint32_t crc, const void *data, size_t length)
{
    const unsigned char *p = (const unsigned char *)data;
    int wide = length >= WIDE_FOLD_MINIMUM && CanFoldWide();
    if (wide || (length >= FOLD_MINIMUM && CanFold())) {
        size_t folded = length & ~(size_t)15;
        crc = ~(wide ? FoldCrcWide(~crc, p, folded) : FoldCrc(~crc, p, folded));
        p += folded;
        length -= folded;
    }
    return Crc32UpdateTable(crc, p, length);
}
