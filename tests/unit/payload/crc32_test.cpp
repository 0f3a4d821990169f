#include <gtest/gtest.h>

#include <algorithm>

#include "payload/crc32.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

typedef uint32_t (*CrcCall)(uint32_t crc, const void *data, size_t length);

static const struct {
    const char *name;
    CrcCall call;
} kPaths[] = { { "Crc32Update", Crc32Update }, { "Crc32UpdateTable", Crc32UpdateTable } };

// Bytes that repeat no short pattern, so a lane folded in the wrong place shows.
static std::string Noise(size_t length)
{
    std::string bytes(length, '\0');
    uint32_t state = 0x12345678;
    for (char &c : bytes) {
        state = state * 1103515245u + 12345u;
        c = (char)(state >> 23);
    }
    return bytes;
}

TEST(Crc32, GivesTheKnownValues)
{
    const struct { std::string data; uint32_t crc; } cases[] = {
        { "", 0 },
        { "a", 0xE8B7BE43 },
        { "123456789", 0xCBF43926 },
        { "The quick brown fox jumps over the lazy dog", 0x414FA339 },
        { std::string(64, '\0'), 0x758D6336 },
        { std::string(4096, '\xff'), 0xF154670A },
    };
    for (const auto &path : kPaths)
        for (const auto &c : cases)
            EXPECT_EQ(c.crc, path.call(0, c.data.data(), c.data.size()))
                << path.name << ", " << c.data.size() << " bytes";
}

TEST(Crc32, MatchesTheBitwiseReferenceAtEveryStartAndLength)
{
    // Lengths around the 16-byte folds, the 64-byte minimum, the 128-byte steps of the wide
    // fold and its 256-byte minimum; starts off every alignment.
    const std::string noise = Noise(300000 + 16);
    const size_t lengths[] = { 1, 7, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 191, 255,
                               256, 257, 271, 383, 384, 400, 511, 512, 1000, 4097, 65536 + 5,
                               300000 };
    for (const auto &path : kPaths)
        for (size_t start = 0; start < 16; start += (start < 8 ? 1 : 7))
            for (size_t length : lengths) {
                std::string data = noise.substr(start, length);
                EXPECT_EQ(BitwiseCrc32(data), path.call(0, noise.data() + start, length))
                    << path.name << ", start " << start << ", length " << length;
            }
}

TEST(Crc32, ExtendsACrcPieceByPiece)
{
    // The copy loops hand the CRC one block after another; pieces of any size must chain.
    const std::string data = Noise(70000);
    const uint32_t whole = BitwiseCrc32(data);
    const size_t pieceSizes[] = { 1, 13, 64, 100, 4096, 65536 };
    for (const auto &path : kPaths)
        for (size_t pieceSize : pieceSizes) {
            uint32_t crc = 0;
            for (size_t at = 0; at < data.size(); at += pieceSize)
                crc = path.call(crc, data.data() + at, std::min(pieceSize, data.size() - at));
            EXPECT_EQ(whole, crc) << path.name << ", pieces of " << pieceSize;
        }
}
