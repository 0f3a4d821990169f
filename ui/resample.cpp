/* resample.cpp: a smooth copy of the banner at another size. Bilinear rather than a copy of
   whole pixels: doubled pixels show each edge of the picture as steps, and the halftone
   stretch of the system is not the same on every Windows or under Wine. */
#include "ui/resample.h"

int PixelRowSize(int width)
{
    return (width * 3 + 3) / 4 * 4;
}

int ScaledLength(int length, int now, int hundred)
{
    if (hundred <= 0)
        return length;
    return (length * now * 2 + hundred) / (hundred * 2);
}

// Where target pixel `index`'s centre falls among `from` source pixels, in 256ths of a
// pixel from the first one's centre, kept between the first and the last centres.
static int SourcePosition(int index, int from, int to)
{
    int position = ((2 * index + 1) * from - to) * 128 / to;
    if (position < 0)
        return 0;
    if (position > (from - 1) * 256)
        return (from - 1) * 256;
    return position;
}

void ResamplePixels(const unsigned char *from, int fromWidth, int fromHeight, unsigned char *to,
                    int toWidth, int toHeight)
{
    const int fromRow = PixelRowSize(fromWidth);
    const int toRow = PixelRowSize(toWidth);
    for (int y = 0; y < toHeight; y++) {
        const int sourceY = SourcePosition(y, fromHeight, toHeight);
        const int y0 = sourceY >> 8;
        const int y1 = y0 + 1 < fromHeight ? y0 + 1 : y0;
        const int weightY = sourceY & 255;
        const unsigned char *near = from + y0 * fromRow;
        const unsigned char *far = from + y1 * fromRow;
        unsigned char *out = to + y * toRow;
        for (int x = 0; x < toWidth; x++) {
            const int sourceX = SourcePosition(x, fromWidth, toWidth);
            const int x0 = (sourceX >> 8) * 3;
            const int x1 = (sourceX >> 8) + 1 < fromWidth ? x0 + 3 : x0;
            const int weightX = sourceX & 255;
            for (int channel = 0; channel < 3; channel++) {
                const int top = near[x0 + channel] * (256 - weightX) + near[x1 + channel] * weightX;
                const int bottom = far[x0 + channel] * (256 - weightX) + far[x1 + channel] * weightX;
                // Both weights are in 256ths: the sum is in 65536ths, rounded.
                *out++ = (unsigned char)((top * (256 - weightY) + bottom * weightY + 32768) >> 16);
            }
        }
    }
}
