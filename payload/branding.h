/* branding.h: a setup author's banner and lines (the REC_BRANDING record): read from a
   bitmap file for the compiler, written into a setup, and loaded again by the installer,
   which hands them to ui/ to show in place of the program's own. */
#ifndef PACKWRIGHT_BRANDING_H
#define PACKWRIGHT_BRANDING_H

#include "payload/record_writer.h"
#include "payload/scan.h"

struct Branding {
    int parts;                         // BRANDING_LINES and BRANDING_BANNER, as held
    char notice[BRANDING_LINE_SIZE];   // control 1007, NUL-terminated, zero after
    char web[BRANDING_LINE_SIZE];      // control 1008, likewise
    unsigned char *banner;             // BANNER_PIXELS_SIZE bytes with BRANDING_BANNER, from malloc
};

// A bitmap's width and height in pixels, as its header gives them (the height without the
// sign that marks a bitmap stored top row first).
struct BitmapSize {
    int width;
    int height;
};

// Reads a bitmap file of 325 x 51 pixels into banner (BANNER_PIXELS_SIZE bytes, the record's
// rows: 24 bits, bottom row first, padding zero); `spelling` (a PathSpelling) says how the
// path is spelt. The file may hold 24 or 32 bits a pixel (a fourth byte, alpha or not, is
// dropped), rows in either order, uncompressed or with bit fields (the masks as it gives
// them, after a 40-byte header or within a longer one). 0; -1 when the file cannot be
// opened or read; -3 when it is a bitmap of another size, which *size then holds; -2 when it
// is none of these.
int ReadBannerBitmap(const char *path, int spelling, unsigned char *banner, BitmapSize *size);

// Fills the BANNER_FILE_HEADER_SIZE bytes of `head` that put a banner's pixels, as the
// record holds them, into a bitmap file of their own: the file holds `head` and then
// the BANNER_PIXELS_SIZE bytes.
enum { BANNER_FILE_HEADER_SIZE = 54 };
void MakeBannerFileHeader(unsigned char *head);

// Writes `branding` as one REC_BRANDING record into a begun append. 0, or -1 when a write
// failed or memory could not be had.
int AppendBrandingRecord(SetupAppend *append, const Branding *branding);

// 1 when the payload holds a REC_BRANDING record already.
int HasBrandingRecord(const SetupPayload *payload);

// Fills `branding` from the payload's first REC_BRANDING record. 0; -1 when there is none,
// when the installer would not use it (JudgeBrandingRecord says why) or when memory cannot
// be had, and then `branding` holds no parts. FreeBranding releases it.
int LoadBranding(const SetupPayload *payload, Branding *branding);
void FreeBranding(Branding *branding);

// What the installer makes of a REC_BRANDING record: it shows the first one's parts when
// that record is whole and well formed, and passes over every other.
enum BrandingUse {
    BRANDING_USED = 0,
    BRANDING_NOT_FIRST = 1,     // only the first branding record counts
    BRANDING_WRONG_LENGTH = 2,  // neither BRANDING_LINES_END nor that and BANNER_PIXELS_SIZE
    BRANDING_WRONG_PARTS = 3,   // none, one not known, or the banner's against the length
    BRANDING_DAMAGED = 4        // cut short, its checksum fails, or it could not be read
};

// The BrandingUse of the REC_BRANDING record whose header, read as stored, is at `offset`,
// with *parts set to the parts value it holds (0 when it holds none). -1 when memory cannot
// be had.
int JudgeBrandingRecord(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                        int32_t *parts);

#endif
