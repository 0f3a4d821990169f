/* palm_database.h: checks that bytes are a well-formed Palm OS database (.prc, .pdb, .pqa)
   as a handheld's sync reads one, and reads its name, type, creator and record count. The
   native tool uses it to list and verify setups; the installer never looks inside a file. */
#ifndef PACKWRIGHT_PALM_DATABASE_H
#define PACKWRIGHT_PALM_DATABASE_H

#include "platform/host.h"

enum { PALM_HEADER_SIZE = 78, PALM_NAME_SIZE = 32 };

// What CheckPalmDatabase found: PALM_WELL_FORMED or the first fault, in the order checked.
enum PalmCheck {
    PALM_WELL_FORMED = 0,
    PALM_NO_HEADER,             // fewer bytes than the 78-byte header
    PALM_NAME_UNTERMINATED,     // no NUL within the 32-byte name field
    PALM_NAME_EMPTY,
    PALM_TYPE_NOT_PRINTABLE,    // type (offset 60) is not four bytes 0x20 to 0x7E
    PALM_CREATOR_NOT_PRINTABLE, // creator (offset 64) likewise
    PALM_LIST_PAST_END,         // the record list does not fit in the bytes
    PALM_BLOCK_OUT_OF_PLACE,    // an application or sort information block outside its place
    PALM_OFFSET_IN_LIST,        // a record's data offset inside the header or the list
    PALM_OFFSET_PAST_END,
    PALM_OFFSETS_DESCENDING,
    PALM_UNREADABLE             // a read failed
};

// What the header says, as far as it could be read.
struct PalmDatabaseInfo {
    char name[PALM_NAME_SIZE + 1];  // the name field up to its NUL (always NUL-terminated)
    char type[5];                   // four bytes and a NUL
    char creator[5];
    unsigned attributes;            // 0x0001 marks a resource database
    int recordCount;
    int isResource;
    int badEntry;                   // the record-list entry at fault, or -1
};

// Checks the `length` bytes of `file` from `start` as a Palm database: the header is there;
// the name field holds a NUL and a name before it; type and creator are printable; the record
// list (8-byte entries, 10-byte ones in a resource database) fits; the application and sort
// information blocks, where present, lie in order between the list and the first record's
// data; every data offset lies after the list, at most at the end, in ascending order (equal
// offsets are empty records). Fills *info and returns a PalmCheck.
int CheckPalmDatabase(HostFile file, long long start, long long length, PalmDatabaseInfo *info);

// The fault in words ("the record list runs past the end"), for a PalmCheck.
const char *PalmCheckText(int check);

#endif
