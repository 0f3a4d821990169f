/* branding.cpp: the REC_BRANDING record, whose layout setup_format.h gives, and the bitmap
   file its banner comes from. What the compiler logs about them is command_file.cpp's. */
#include "payload/branding.h"

#include <stdlib.h>
#include <string.h>

#include "payload/record_checksum.h"

// A bitmap file: a 14-byte file header, then an information header of at least 40 bytes
// (ImageMagick writes one of 108 or 124). Bit-field masks stand at file offset 54 in either
// case: right after a 40-byte header, within the longer ones.
enum {
    BITMAP_PIXELS_AT = 10,
    BITMAP_INFO_SIZE = 14,
    BITMAP_WIDTH = 18,
    BITMAP_HEIGHT = 22,   // negative for a bitmap stored top row first
    BITMAP_PLANES = 26,
    BITMAP_BITS = 28,
    BITMAP_COMPRESSION = 30,
    BITMAP_IMAGE_SIZE = 34,
    BITMAP_RESOLUTION = 38,   // pixels a metre, across and down
    BITMAP_MASKS = 54,    // red, green, blue: 4 bytes each
    BITMAP_HEAD_SIZE = BITMAP_MASKS + 12,
    BITMAP_RGB = 0,
    BITMAP_BITFIELDS = 3,
    BITMAP_WIDEST_ROW = BANNER_WIDTH * 4
};

static uint32_t Little(const unsigned char *p, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

static void PutLittle(unsigned char *p, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i, value >>= 8)
        p[i] = (unsigned char)value;
}

// How a banner's rows are laid out in its file.
struct BannerLayout {
    int bytesPerPixel;
    int rowSize;
    int topDown;
    uint32_t masks[3];    // red, green, blue
};

// Checks the headers in `head` (`got` bytes of the file's first BITMAP_HEAD_SIZE) and fills
// `layout`. 0; -3 when the bitmap is of another size (in *size); -2 when it is no bitmap a
// banner is taken from.
static int ReadBannerLayout(const unsigned char *head, int got, BannerLayout *layout, BitmapSize *size)
{
    if (got < BITMAP_MASKS || head[0] != 'B' || head[1] != 'M' || Little(head + BITMAP_INFO_SIZE, 4) < 40)
        return -2;
    int32_t width = (int32_t)Little(head + BITMAP_WIDTH, 4);
    int32_t height = (int32_t)Little(head + BITMAP_HEIGHT, 4);
    if (width <= 0 || height == 0 || height < -0x7FFFFFFF)
        return -2;
    size->width = width;
    size->height = height < 0 ? -height : height;
    if (size->width != BANNER_WIDTH || size->height != BANNER_HEIGHT)
        return -3;
    uint32_t bits = Little(head + BITMAP_BITS, 2);
    uint32_t compression = Little(head + BITMAP_COMPRESSION, 4);
    // Bit fields are defined for 16 and 32 bits a pixel, and a banner has 24 or 32.
    if (Little(head + BITMAP_PLANES, 2) != 1 || (bits != 24 && bits != 32) ||
        !(compression == BITMAP_RGB || (compression == BITMAP_BITFIELDS && bits == 32 && got == BITMAP_HEAD_SIZE)))
        return -2;
    layout->bytesPerPixel = (int)bits / 8;
    layout->rowSize = (BANNER_WIDTH * layout->bytesPerPixel + 3) / 4 * 4;
    layout->topDown = height < 0;
    for (int i = 0; i < 3; ++i) {
        layout->masks[i] = compression == BITMAP_RGB ? 0xFFu << (8 * (2 - i)) : Little(head + BITMAP_MASKS + 4 * i, 4);
        if (layout->masks[i] == 0)
            return -2;
    }
    return 0;
}

// The 0..255 value of the colour `mask` picks out of `pixel`: a mask of 8 bits as it is, a
// wider one by its top 8 bits, a narrower one scaled up.
static unsigned char Channel(uint32_t pixel, uint32_t mask)
{
    while (!(mask & 1)) {
        mask >>= 1;
        pixel >>= 1;
    }
    uint32_t value = pixel & mask;
    while (mask > 0xFF) {
        mask >>= 1;
        value >>= 1;
    }
    return (unsigned char)(value * 255 / mask);
}

// Converts one row of the file into the record's row: blue, green, red, padding zero.
static void ConvertRow(const BannerLayout *layout, const unsigned char *from, unsigned char *to)
{
    for (int column = 0; column < BANNER_WIDTH; ++column, from += layout->bytesPerPixel) {
        uint32_t pixel = Little(from, layout->bytesPerPixel);
        for (int i = 0; i < 3; ++i)
            to[column * 3 + 2 - i] = Channel(pixel, layout->masks[i]);
    }
    memset(to + BANNER_WIDTH * 3, 0, BANNER_ROW_SIZE - BANNER_WIDTH * 3);
}

// Reads the rows (the pixels must all be there: a bitmap cut short is not a banner either).
static int ReadBannerRows(HostFile file, const BannerLayout *layout, unsigned char *banner)
{
    unsigned char row[BITMAP_WIDEST_ROW];
    for (int i = 0; i < BANNER_HEIGHT; ++i) {
        if (HostRead(file, row, layout->rowSize) != layout->rowSize)
            return -2;
        int recordRow = layout->topDown ? BANNER_HEIGHT - 1 - i : i;
        ConvertRow(layout, row, banner + recordRow * BANNER_ROW_SIZE);
    }
    return 0;
}

int ReadBannerBitmap(const char *path, int spelling, unsigned char *banner, BitmapSize *size)
{
    HostFile file = HostOpenSpelt(path, spelling);
    if (!file)
        return -1;
    unsigned char head[BITMAP_HEAD_SIZE];
    int got = HostRead(file, head, sizeof head);
    BannerLayout layout;
    int result = got < 0 ? -1 : ReadBannerLayout(head, got, &layout, size);
    if (result == 0)
        result = HostSeek(file, Little(head + BITMAP_PIXELS_AT, 4)) == 0 ? ReadBannerRows(file, &layout, banner) : -2;
    HostClose(file);
    return result;
}

void MakeBannerFileHeader(unsigned char *head)
{
    memset(head, 0, BANNER_FILE_HEADER_SIZE);
    head[0] = 'B';
    head[1] = 'M';
    PutLittle(head + 2, BANNER_FILE_HEADER_SIZE + BANNER_PIXELS_SIZE, 4);
    PutLittle(head + BITMAP_PIXELS_AT, BANNER_FILE_HEADER_SIZE, 4);
    PutLittle(head + BITMAP_INFO_SIZE, 40, 4);
    PutLittle(head + BITMAP_WIDTH, BANNER_WIDTH, 4);
    PutLittle(head + BITMAP_HEIGHT, BANNER_HEIGHT, 4);
    PutLittle(head + BITMAP_PLANES, 1, 2);
    PutLittle(head + BITMAP_BITS, 24, 2);
    PutLittle(head + BITMAP_IMAGE_SIZE, BANNER_PIXELS_SIZE, 4);
    // 72 pixels an inch, as paint programs write it.
    PutLittle(head + BITMAP_RESOLUTION, 2835, 4);
    PutLittle(head + BITMAP_RESOLUTION + 4, 2835, 4);
}

int AppendBrandingRecord(SetupAppend *append, const Branding *branding)
{
    int withBanner = (branding->parts & BRANDING_BANNER) != 0;
    int length = BRANDING_LINES_END + (withBanner ? BANNER_PIXELS_SIZE : 0);
    char *data = (char *)calloc((size_t)length, 1);
    if (!data)
        return -1;
    int32_t parts = branding->parts;
    memcpy(data, &parts, sizeof parts);
    // Each line's field whole, its last byte left zero: the line ends within it.
    memcpy(data + 4, branding->notice, BRANDING_LINE_SIZE - 1);
    memcpy(data + 4 + BRANDING_LINE_SIZE, branding->web, BRANDING_LINE_SIZE - 1);
    if (withBanner)
        memcpy(data + BRANDING_LINES_END, branding->banner, BANNER_PIXELS_SIZE);
    int result = AppendTextRecord(append, REC_BRANDING, data, length);
    free(data);
    return result;
}

// Only the first branding record counts: FindFirstRecord stops the walk there.
int HasBrandingRecord(const SetupPayload *payload)
{
    SetupRecordHeader header;
    return FindFirstRecord(payload, REC_BRANDING, &header) >= 0;
}

// Takes the parts of the record data `data` (`length` bytes, read whole) into `branding`.
// 0, or -1 when its parts and its length disagree or it holds none.
static int TakeBranding(unsigned char *data, int length, Branding *branding)
{
    int32_t parts;
    memcpy(&parts, data, sizeof parts);
    int withBanner = length > BRANDING_LINES_END;
    if (parts == 0 || (parts & ~(BRANDING_LINES | BRANDING_BANNER)) != 0 ||
        ((parts & BRANDING_BANNER) != 0) != withBanner)
        return -1;
    branding->parts = parts;
    memcpy(branding->notice, data + 4, BRANDING_LINE_SIZE);
    memcpy(branding->web, data + 4 + BRANDING_LINE_SIZE, BRANDING_LINE_SIZE);
    branding->notice[BRANDING_LINE_SIZE - 1] = branding->web[BRANDING_LINE_SIZE - 1] = '\0';
    return 0;
}

// Reads the branding record at `offset` into `branding` as the installer takes it, leaving
// its data (from malloc, the caller's to free) in *data when one was read. A BrandingUse
// other than BRANDING_NOT_FIRST; -1 when memory cannot be had.
static int ReadBranding(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                        Branding *branding, unsigned char **data)
{
    memset(branding, 0, sizeof *branding);
    *data = NULL;
    int length = header->length;
    if (length != BRANDING_LINES_END && length != BRANDING_LINES_END + BANNER_PIXELS_SIZE)
        return BRANDING_WRONG_LENGTH;
    if (!(*data = (unsigned char *)malloc((size_t)length)))
        return -1;
    RecordData extent = RecordDataAt(payload, offset, header);
    if (!extent.whole || HostSeek(payload->file, extent.start) != 0 ||
        HostRead(payload->file, *data, length) != length || !RecordBytesHold(header, *data, length))
        return BRANDING_DAMAGED;
    return TakeBranding(*data, length, branding) == 0 ? BRANDING_USED : BRANDING_WRONG_PARTS;
}

int LoadBranding(const SetupPayload *payload, Branding *branding)
{
    memset(branding, 0, sizeof *branding);
    SetupRecordHeader header;
    long long offset = FindFirstRecord(payload, REC_BRANDING, &header);
    if (offset < 0)
        return -1;
    unsigned char *data;
    if (ReadBranding(payload, offset, &header, branding, &data) != BRANDING_USED) {
        free(data);
        memset(branding, 0, sizeof *branding);
        return -1;
    }
    if (branding->parts & BRANDING_BANNER) {
        memmove(data, data + BRANDING_LINES_END, BANNER_PIXELS_SIZE);
        branding->banner = data;
    } else {
        free(data);
    }
    return 0;
}

int JudgeBrandingRecord(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                        int32_t *parts)
{
    *parts = 0;
    SetupRecordHeader first;
    if (FindFirstRecord(payload, REC_BRANDING, &first) != offset)
        return BRANDING_NOT_FIRST;
    Branding branding;
    unsigned char *data;
    int use = ReadBranding(payload, offset, header, &branding, &data);
    if (data && use != BRANDING_DAMAGED)
        memcpy(parts, data, sizeof *parts);
    free(data);
    return use;
}

void FreeBranding(Branding *branding)
{
    free(branding->banner);
    branding->banner = NULL;
    branding->parts = 0;
}
