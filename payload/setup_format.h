/* setup_format.h: the byte map of a setup file, shared by every reader and writer.
   A setup is the bare program (STUB_LENGTH bytes) followed by records, each a
   272-byte header and `length` bytes of data. A signed setup ends with a certificate
   table after the records (pe_image.h finds it). */
#ifndef PACKWRIGHT_SETUP_FORMAT_H
#define PACKWRIGHT_SETUP_FORMAT_H

#include <stdint.h>

// Exact length of the built program; the build pads packwright.exe to it and fails if larger.
enum { STUB_LENGTH = 102400 };

enum RecordType {
    REC_LICENSE = 1,      // text, the first one is shown before the file choice
    REC_INFORMATION = 2,  // text, shown at its place during extraction
    REC_AGREE = 3,        // keyword only; never written, passed over by readers
    REC_FILE = 4,         // a file's bytes, verbatim
    REC_BRANDING = 5,     // the author's banner and lines; the first one counts (below)
    REC_TITLE = 6         // the setup's title, its windows' caption; the first one counts (below)
};

enum { RECORD_NAME_SIZE = 256, RECORD_HEADER_SIZE = 272 };

// Little-endian on disk; both targets are little-endian, so the struct is read and written whole.
struct SetupRecordHeader {
    char name[RECORD_NAME_SIZE];  // offset 0: file name for REC_FILE, all zero for texts
    int32_t length;               // offset 256: data bytes after the header
    int32_t type;                 // offset 260: RecordType
    uint32_t checksum;            // offset 264: a CRC-32, of what checksumMark says
    char checksumMark[4];         // offset 268: CHECKSUM_MARK, DATA_CHECKSUM_MARK, or anything
                                  // else (zeros, in setups written before either): none
};

// The four bytes at offset 268 that every writer puts there: offset 264 holds the CRC-32 of
// the header's first CHECKED_HEADER_SIZE bytes as stored (name, length, type), then the data.
// The name's last byte counts as its NUL, as readers take it, whatever is stored there.
static const char CHECKSUM_MARK[4] = { 'C', 'R', 'C', '2' };
// The mark of older writers: offset 264 holds the CRC-32 of the data alone.
static const char DATA_CHECKSUM_MARK[4] = { 'C', 'R', 'C', '1' };
enum { CHECKED_HEADER_SIZE = 264 };
static_assert(sizeof(SetupRecordHeader) == RECORD_HEADER_SIZE, "header is 272 bytes on disk");

// REC_BRANDING data: at 0 the parts it holds (BRANDING_*, 32 bits), at 4 the notice line
// (control 1007) and at 4 + BRANDING_LINE_SIZE the web line (1008), each NUL-terminated and
// zero after; when it holds the banner, its pixels follow at BRANDING_LINES_END: 51 rows of
// 325 pixels, bottom row first, each pixel blue, green, red, each row padded with zeros to
// BANNER_ROW_SIZE bytes, as a bitmap file of 24 bits stores them. The length is exactly
// BRANDING_LINES_END, or that and BANNER_PIXELS_SIZE with the banner.
enum BrandingPart { BRANDING_LINES = 1, BRANDING_BANNER = 2 };
enum {
    BANNER_WIDTH = 325,
    BANNER_HEIGHT = 51,
    BANNER_ROW_SIZE = (BANNER_WIDTH * 3 + 3) / 4 * 4,
    BANNER_PIXELS_SIZE = BANNER_ROW_SIZE * BANNER_HEIGHT,
    BRANDING_LINE_SIZE = 256,
    BRANDING_LINES_END = 4 + 2 * BRANDING_LINE_SIZE
};

// REC_TITLE data: the title's bytes in Windows-1252, 1 to TITLE_SIZE - 1 of them, with no
// NUL and no control character (below 32), nothing after. A type of its own, because
// installers that know no title walk over it and still show the setup's other records.
enum { TITLE_SIZE = 256 };

enum { MAX_FILE_ENTRIES = 100, FILE_ENTRY_NAME_SIZE = 260 };

struct FileEntry {
    char name[FILE_ENTRY_NAME_SIZE];  // copy of a REC_FILE header's name
    int32_t selected;                 // 1 when picked in the file choice
    int32_t length;                   // the header's length: the bytes the file will take
};

// Room for MAX_FILE_ENTRIES rows; entry i is the i-th REC_FILE record of the payload.
struct FileList {
    FileEntry entries[MAX_FILE_ENTRIES];
};

#endif
