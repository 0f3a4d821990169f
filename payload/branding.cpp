/* branding.cpp: the REC_BRANDING record, whose layout setup_format.h gives, and the bitmap
   file its banner comes from. What the compiler logs about them is command_file.cpp's. */
#include "payload/branding.h"

#include <stdlib.h>
#include <string.h>

#include "payload/record_checksum.h"

// A bitmap file: a 14-byte file header, then an information header of at least 40 bytes.
enum {
    BITMAP_HEADERS_SIZE = 54,
    BITMAP_PIXELS_AT = 10,
    BITMAP_INFO_SIZE = 14,
    BITMAP_WIDTH = 18,
    BITMAP_HEIGHT = 22,   // negative for a bitmap stored top row first
    BITMAP_PLANES = 26,
    BITMAP_BITS = 28,
    BITMAP_COMPRESSION = 30
};

static uint32_t Little(const unsigned char *p, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

static int IsBannerBitmap(const unsigned char *head)
{
    return head[0] == 'B' && head[1] == 'M' && Little(head + BITMAP_INFO_SIZE, 4) >= 40 &&
           Little(head + BITMAP_WIDTH, 4) == BANNER_WIDTH && Little(head + BITMAP_HEIGHT, 4) == BANNER_HEIGHT &&
           Little(head + BITMAP_PLANES, 2) == 1 && Little(head + BITMAP_BITS, 2) == 24 &&
           Little(head + BITMAP_COMPRESSION, 4) == 0;
}

int ReadBannerBitmap(const char *path, int spelling, unsigned char *banner)
{
    HostFile file = HostOpenSpelt(path, spelling);
    if (!file)
        return -1;
    unsigned char head[BITMAP_HEADERS_SIZE];
    int got = HostRead(file, head, sizeof head);
    int result = got < 0 ? -1 : -2;
    // The pixels must all be there: a bitmap cut short is not a banner either.
    if (got == (int)sizeof head && IsBannerBitmap(head) &&
        HostSeek(file, Little(head + BITMAP_PIXELS_AT, 4)) == 0 &&
        HostRead(file, banner, BANNER_PIXELS_SIZE) == BANNER_PIXELS_SIZE)
        result = 0;
    HostClose(file);
    return result;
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

struct FirstBranding {
    long long offset;
    SetupRecordHeader header;
};

// Stops the walk at the first branding record: the later ones never count.
static int NoteBranding(void *context, long long offset, const SetupRecordHeader *header)
{
    FirstBranding *first = (FirstBranding *)context;
    if (header->type != REC_BRANDING)
        return 0;
    first->offset = offset;
    first->header = *header;
    return 1;
}

// The first REC_BRANDING record's offset (its header in first->header), or -1.
static long long FindBranding(const SetupPayload *payload, FirstBranding *first)
{
    first->offset = -1;
    long long walkEnd;
    VisitPayload(payload, NoteBranding, first, &walkEnd);
    return first->offset;
}

int HasBrandingRecord(const SetupPayload *payload)
{
    FirstBranding first;
    return FindBranding(payload, &first) >= 0;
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
    FirstBranding first;
    if (FindBranding(payload, &first) < 0)
        return -1;
    unsigned char *data;
    if (ReadBranding(payload, first.offset, &first.header, branding, &data) != BRANDING_USED) {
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
    FirstBranding first;
    if (FindBranding(payload, &first) != offset)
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
