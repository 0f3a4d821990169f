/* crc32_speed.cpp: how fast the records' CRC-32 runs when built as the program is built
   (-Os), natively and, cross-built, under Wine. Checking a file as it is copied must cost
   little beside the copy itself: Crc32Update has to reach 2 GB/s. The table-only path is
   measured too, for the record; it is what processors without carry-less multiply get.
   Ends with "N passed, M failed". */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "payload/crc32.h"

namespace {

const double REQUIRED_GB_PER_S = 2.0;
// The copy loops hand the CRC blocks of this size; 256 of them make one timed round.
const size_t BLOCK_SIZE = 256 * 1024;
const int BLOCKS_PER_ROUND = 256;
// The best round counts: the machine is shared, and a busy moment only slows a round down.
const int ROUNDS = 9;

typedef uint32_t (*CrcCall)(uint32_t crc, const void *data, size_t length);

double BestGigabytesPerSecond(CrcCall crcCall, const std::vector<unsigned char> &block, uint32_t *crc)
{
    double best = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < BLOCKS_PER_ROUND; ++i)
            *crc = crcCall(*crc, block.data(), block.size());
        std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        double rate = (double)BLOCKS_PER_ROUND * block.size() / seconds.count() / 1e9;
        if (rate > best)
            best = rate;
    }
    return best;
}

}  // namespace

int main()
{
    std::vector<unsigned char> block(BLOCK_SIZE);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (unsigned char)((i * 2654435761u) >> 13);
    uint32_t folded = 0, tabled = 0;
    double rate = BestGigabytesPerSecond(Crc32Update, block, &folded);
    double tableRate = BestGigabytesPerSecond(Crc32UpdateTable, block, &tabled);
    int passed = 0, failed = 0;

    // Both paths ran over the same bytes the same number of times.
    bool same = folded == tabled;
    std::printf("%s both paths give the same CRC (%08X, %08X)\n", same ? "PASS" : "FAIL",
                (unsigned)folded, (unsigned)tabled);
    same ? ++passed : ++failed;
    bool fast = rate >= REQUIRED_GB_PER_S;
    std::printf("%s Crc32Update runs at %.2f GB/s, at least %.1f (table only: %.2f GB/s)\n",
                fast ? "PASS" : "FAIL", rate, REQUIRED_GB_PER_S, tableRate);
    fast ? ++passed : ++failed;
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
