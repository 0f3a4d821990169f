/* palm_database.cpp: the structure check of a Palm OS database. Integers in a Palm database
   are big-endian. Reads only what the check needs: the header and the record list. */
#include "payload/palm_database.h"

#include <string.h>

// Header offsets.
enum {
    ATTRIBUTES_AT = 32, APP_INFO_AT = 52, SORT_INFO_AT = 56, TYPE_AT = 60, CREATOR_AT = 64,
    RECORD_COUNT_AT = 76
};
enum { RECORD_ENTRY_SIZE = 8, RESOURCE_ENTRY_SIZE = 10, RESOURCE_DATABASE = 0x0001 };
enum { ENTRIES_PER_READ = 512 };

static const char *const checkTexts[] = {
    "a well-formed Palm database",
    "shorter than the 78-byte header of a Palm database",
    "the database name has no NUL within its 32 bytes",
    "the database name is empty",
    "the type is not four printable characters",
    "the creator is not four printable characters",
    "the record list runs past the end",
    "the application or sort information block lies outside its place",
    "a record's data offset lies inside the header or the record list",
    "a record's data offset lies past the end",
    "the records' data offsets are not in ascending order",
    "the database could not be read",
};

const char *PalmCheckText(int check)
{
    if (check < 0 || check >= (int)(sizeof checkTexts / sizeof checkTexts[0]))
        return "unknown fault";
    return checkTexts[check];
}

static unsigned long ReadBig(const unsigned char *bytes, int count)
{
    unsigned long value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

static int IsPrintableCode(const unsigned char *code)
{
    for (int i = 0; i < 4; ++i)
        if (code[i] < 0x20 || code[i] > 0x7E)
            return 0;
    return 1;
}

static int ReadAt(HostFile file, long long offset, void *buffer, int size)
{
    return HostSeek(file, offset) == 0 && HostRead(file, buffer, size) == size ? 0 : -1;
}

// Fills *info from the header bytes and checks the fields that lie in the header.
static int CheckHeader(const unsigned char *header, PalmDatabaseInfo *info)
{
    memcpy(info->name, header, PALM_NAME_SIZE);
    info->name[PALM_NAME_SIZE] = '\0';
    memcpy(info->type, header + TYPE_AT, 4);
    memcpy(info->creator, header + CREATOR_AT, 4);
    info->attributes = (unsigned)ReadBig(header + ATTRIBUTES_AT, 2);
    info->isResource = (info->attributes & RESOURCE_DATABASE) != 0;
    info->recordCount = (int)ReadBig(header + RECORD_COUNT_AT, 2);
    if (!memchr(header, '\0', PALM_NAME_SIZE))
        return PALM_NAME_UNTERMINATED;
    if (header[0] == '\0')
        return PALM_NAME_EMPTY;
    if (!IsPrintableCode(header + TYPE_AT))
        return PALM_TYPE_NOT_PRINTABLE;
    if (!IsPrintableCode(header + CREATOR_AT))
        return PALM_CREATOR_NOT_PRINTABLE;
    return PALM_WELL_FORMED;
}

// The application and sort information blocks, each optional (offset 0), come after the
// list, the first before the second, both before the first record's data (or the end).
static int CheckBlocks(const unsigned char *header, long long listEnd, long long dataStart)
{
    long long floor = listEnd;
    const int blockOffsets[] = { APP_INFO_AT, SORT_INFO_AT };
    for (int at : blockOffsets) {
        long long block = (long long)ReadBig(header + at, 4);
        if (block == 0)
            continue;
        if (block < floor || block > dataStart)
            return PALM_BLOCK_OUT_OF_PLACE;
        floor = block;
    }
    return PALM_WELL_FORMED;
}

// Checks each entry's data offset, reading the list a slice at a time. *firstOffset is the
// first entry's offset (the end, for none).
static int CheckEntries(HostFile file, long long start, long long length, long long listEnd,
                        PalmDatabaseInfo *info, long long *firstOffset)
{
    int entrySize = info->isResource ? RESOURCE_ENTRY_SIZE : RECORD_ENTRY_SIZE;
    // A resource entry is type (4), id (2), offset (4); a record entry offset (4), then
    // attributes and a unique id.
    int offsetAt = info->isResource ? 6 : 0;
    unsigned char entries[ENTRIES_PER_READ * RESOURCE_ENTRY_SIZE];
    long long previous = listEnd;
    *firstOffset = length;
    for (int first = 0; first < info->recordCount; first += ENTRIES_PER_READ) {
        int count = info->recordCount - first < ENTRIES_PER_READ ? info->recordCount - first
                                                                  : ENTRIES_PER_READ;
        if (ReadAt(file, start + PALM_HEADER_SIZE + (long long)first * entrySize, entries,
                   count * entrySize) != 0)
            return PALM_UNREADABLE;
        for (int i = 0; i < count; ++i) {
            long long offset = (long long)ReadBig(entries + i * entrySize + offsetAt, 4);
            info->badEntry = first + i;
            if (offset < listEnd)
                return PALM_OFFSET_IN_LIST;
            if (offset > length)
                return PALM_OFFSET_PAST_END;
            if (offset < previous)
                return PALM_OFFSETS_DESCENDING;
            if (first + i == 0)
                *firstOffset = offset;
            previous = offset;
        }
    }
    info->badEntry = -1;
    return PALM_WELL_FORMED;
}

int CheckPalmDatabase(HostFile file, long long start, long long length, PalmDatabaseInfo *info)
{
    memset(info, 0, sizeof *info);
    info->badEntry = -1;
    if (length < PALM_HEADER_SIZE)
        return PALM_NO_HEADER;
    unsigned char header[PALM_HEADER_SIZE];
    if (ReadAt(file, start, header, sizeof header) != 0)
        return PALM_UNREADABLE;
    int check = CheckHeader(header, info);
    if (check != PALM_WELL_FORMED)
        return check;
    int entrySize = info->isResource ? RESOURCE_ENTRY_SIZE : RECORD_ENTRY_SIZE;
    long long listEnd = PALM_HEADER_SIZE + (long long)info->recordCount * entrySize;
    if (listEnd > length)
        return PALM_LIST_PAST_END;
    long long firstOffset;
    check = CheckEntries(file, start, length, listEnd, info, &firstOffset);
    if (check != PALM_WELL_FORMED)
        return check;
    return CheckBlocks(header, listEnd, firstOffset);
}
