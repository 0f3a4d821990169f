/* scan.cpp: lists the files recorded after the program's own bytes and finds the licence.
   Reads only; record_writer.cpp writes. The walk rule here is shared with extract.cpp. */
#include "payload/scan.h"

#include <stdint.h>
#include <string.h>

#include "startup/message_log.h"

long long NextRecordOffset(long long offset, const SetupRecordHeader *header)
{
    // A negative length would walk backwards and could loop for ever; one that does not
    // fit 32 bits past the offset cannot come from a writer of ours.
    if (header->length < 0)
        return -1;
    long long next = offset + RECORD_HEADER_SIZE + header->length;
    if (next > INT32_MAX)
        return -1;
    return next;
}

int ReadRecordHeader(FILE *setup, long long offset, SetupRecordHeader *header)
{
    if (fseek(setup, (long)offset, SEEK_SET) != 0)
        return -1;
    if (fread(header, 1, sizeof *header, setup) != sizeof *header)
        return -1;
    // A name without its NUL within the 256 bytes is cut at 255 characters.
    header->name[RECORD_NAME_SIZE - 1] = '\0';
    return 0;
}

int ScanPayload(const char *setupPath, FileList *files, int *count, int max,
                long long *licenceOffset)
{
    *licenceOffset = -1;
    *count = 0;
    FILE *setup = fopen(setupPath, "rb");
    if (!setup) {
        LogMessage("Error in setup file.");
        return -1;
    }
    SetupRecordHeader header;
    for (long long offset = STUB_LENGTH; offset >= 0 && ReadRecordHeader(setup, offset, &header) == 0;
         offset = NextRecordOffset(offset, &header)) {
        if (header.type == REC_LICENSE && *licenceOffset == -1) {
            *licenceOffset = offset;
        } else if (header.type == REC_FILE && *count < max) {
            memcpy(files->entries[*count].name, header.name, RECORD_NAME_SIZE);
            ++*count;
        }
    }
    fclose(setup);
    return 0;
}
