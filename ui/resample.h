/* resample.h: the banner at the dialogs' scale, as arithmetic on pixels that the Win32 side
   hands over and takes back. Portable so that it is tested natively. */
#ifndef PACKWRIGHT_RESAMPLE_H
#define PACKWRIGHT_RESAMPLE_H

// Bytes in one row of a 24-bit bitmap `width` pixels wide: rows are padded to 4 bytes.
int PixelRowSize(int width);

// `length` times now / hundred, rounded to the nearest; `length` when hundred is not positive.
int ScaledLength(int length, int now, int hundred);

// Writes into `to` (toHeight rows of PixelRowSize(toWidth) bytes) the picture of `from`
// (fromHeight rows of PixelRowSize(fromWidth) bytes), 3 bytes a pixel, stretched or shrunk
// with bilinear weights: each target pixel blends the four source pixels nearest its centre.
// Rows keep their order, so bottom-up pictures stay bottom-up. Every size at least 1.
void ResamplePixels(const unsigned char *from, int fromWidth, int fromHeight, unsigned char *to,
                    int toWidth, int toHeight);

#endif
