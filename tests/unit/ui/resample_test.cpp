/* resample_test.cpp: the banner's smooth copy at another size, and the scaled lengths. */
#include "ui/resample.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A picture of `rows` rows of grey levels, one byte repeated over the three channels.
std::vector<unsigned char> GreyPicture(const std::vector<std::vector<int>> &rows)
{
    const int width = (int)rows[0].size();
    std::vector<unsigned char> picture(rows.size() * PixelRowSize(width), 0xEE);
    for (size_t y = 0; y < rows.size(); y++)
        for (int x = 0; x < width; x++)
            for (int channel = 0; channel < 3; channel++)
                picture[y * PixelRowSize(width) + x * 3 + channel] = (unsigned char)rows[y][x];
    return picture;
}

}  // namespace

TEST(Resample, RowsArePaddedToFourBytes) {
    const struct { int width, size; } cases[] = { { 1, 4 }, { 4, 12 }, { 5, 16 }, { 325, 976 } };
    for (const auto &c : cases)
        EXPECT_EQ(c.size, PixelRowSize(c.width)) << c.width << " pixels";
}

TEST(Resample, ScaledLengthRoundsToTheNearest) {
    const struct { int length, now, hundred, scaled; } cases[] = {
        { 325, 7, 7, 325 },   // 100 %: the banner as it is stored
        { 325, 10, 7, 464 },  // 464.29
        { 51, 10, 7, 73 },    // 72.86
        { 325, 13, 7, 604 },  // 603.57
        { 11, 13, 7, 20 },    // 20.43: the footer's font
        { 325, 5, 7, 232 },   // 232.14: smaller than stored
        { 325, 9, 0, 325 },   // nothing measured: unchanged
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.scaled, ScaledLength(c.length, c.now, c.hundred))
            << c.length << " at " << c.now << "/" << c.hundred;
}

TEST(Resample, SameSizeCopiesEveryChannelInPlace) {
    // Five pixels, so that each row carries a byte of padding.
    std::vector<unsigned char> from(2 * PixelRowSize(5));
    for (size_t i = 0; i < from.size(); i++)
        from[i] = (unsigned char)(i * 7 + 1);
    std::vector<unsigned char> to(from.size(), 0xAA);
    ResamplePixels(from.data(), 5, 2, to.data(), 5, 2);
    for (int y = 0; y < 2; y++) {
        for (int i = 0; i < 15; i++)
            EXPECT_EQ(from[y * 16 + i], to[y * 16 + i]) << "row " << y << " byte " << i;
        EXPECT_EQ(0xAA, to[y * 16 + 15]) << "padding of row " << y;
    }
}

TEST(Resample, DoublingBlendsNeighboursInsteadOfRepeatingThem) {
    // Black then white: the outer target pixels keep the colours, the inner ones blend a
    // quarter and three quarters, in each direction alike.
    const struct { const char *what; std::vector<std::vector<int>> from; int width, height;
                   std::vector<std::vector<int>> to; } cases[] = {
        { "across", { { 0, 255 } }, 4, 1, { { 0, 64, 191, 255 } } },
        { "down", { { 0 }, { 255 } }, 1, 4, { { 0 }, { 64 }, { 191 }, { 255 } } },
        // One dark corner: the blend of (1, 1) is a quarter of the way in both directions,
        // 255 * (1 - 0.75 * 0.75) = 111.6.
        { "both", { { 0, 255 }, { 255, 255 } }, 4, 4,
          { { 0, 64, 191, 255 }, { 64, 112, 207, 255 }, { 191, 207, 239, 255 },
            { 255, 255, 255, 255 } } },
    };
    for (const auto &c : cases) {
        const std::vector<unsigned char> from = GreyPicture(c.from);
        const std::vector<unsigned char> expected = GreyPicture(c.to);
        std::vector<unsigned char> to(expected.size(), 0xEE);
        ResamplePixels(from.data(), (int)c.from[0].size(), (int)c.from.size(), to.data(),
                       c.width, c.height);
        EXPECT_EQ(expected, to) << c.what;
    }
}

TEST(Resample, ShrinkingAndOddSizesStayInsideBothPictures) {
    // A flat colour stays flat at every size, and nothing is written past the last row:
    // a read or write beyond either picture would show under the sanitizers or here.
    const struct { int fromWidth, fromHeight, toWidth, toHeight; } cases[] = {
        { 325, 51, 464, 73 }, { 325, 51, 604, 95 }, { 325, 51, 232, 36 }, { 3, 3, 1, 1 },
        { 1, 1, 7, 5 },
    };
    for (const auto &c : cases) {
        std::vector<unsigned char> from(c.fromHeight * PixelRowSize(c.fromWidth), 0);
        for (int y = 0; y < c.fromHeight; y++)
            for (int x = 0; x < c.fromWidth; x++) {
                unsigned char *pixel = &from[y * PixelRowSize(c.fromWidth) + x * 3];
                pixel[0] = 10, pixel[1] = 120, pixel[2] = 250;
            }
        const int toSize = c.toHeight * PixelRowSize(c.toWidth);
        std::vector<unsigned char> to(toSize + 4, 0xAA);
        ResamplePixels(from.data(), c.fromWidth, c.fromHeight, to.data(), c.toWidth, c.toHeight);
        int wrong = 0;
        for (int y = 0; y < c.toHeight; y++)
            for (int x = 0; x < c.toWidth; x++) {
                const unsigned char *pixel = &to[y * PixelRowSize(c.toWidth) + x * 3];
                wrong += pixel[0] != 10 || pixel[1] != 120 || pixel[2] != 250;
            }
        EXPECT_EQ(0, wrong) << c.toWidth << " x " << c.toHeight;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(0xAA, to[toSize + i]) << "after " << c.toWidth << " x " << c.toHeight;
    }
}
