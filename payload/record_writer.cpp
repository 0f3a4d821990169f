/* record_writer.cpp: appends file and text records to the end of a setup. A file record
   is written whole or not at all; the program bytes in front are never checked. */
#include "payload/record_writer.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "payload/byte_copy.h"
#include "payload/setup_format.h"
#include "platform/host.h"
#include "startup/message_log.h"

static const char ADDED_SUFFIX[] = " (added)";

// Room for the longest stored name (255 characters) with its suffix, so no line is cut.
enum { FULL_PATH_SIZE = 260, LOG_LINE_SIZE = RECORD_NAME_SIZE + sizeof ADDED_SUFFIX };

// Length of an open file, read through to its end, then rewound. -1 on a read error.
static long long MeasureByReading(FILE *file, char *block)
{
    long long length = 0;
    size_t got;
    while ((got = fread(block, 1, COPY_BLOCK_SIZE, file)) > 0)
        length += (long long)got;
    if (ferror(file))
        return -1;
    rewind(file);
    return length;
}

// The part of `path` after its last backslash or forward slash.
static const char *FinalComponent(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

// Fills a zeroed header for `filePath`; -1 when its name cannot be stored.
static int PrepareFileHeader(const char *filePath, long long length, SetupRecordHeader *header)
{
    memset(header, 0, sizeof *header);
    char fullPath[FULL_PATH_SIZE];
    if (length > INT32_MAX || HostFullPath(filePath, fullPath, sizeof fullPath) != 0)
        return -1;
    const char *name = FinalComponent(fullPath);
    size_t nameLength = strlen(name);
    if (nameLength == 0 || nameLength >= RECORD_NAME_SIZE)
        return -1;
    memcpy(header->name, name, nameLength);
    header->length = (int32_t)length;
    header->type = REC_FILE;
    return 0;
}

// Writes the header and the file's bytes into `header`'s record. 0 when all of it reached
// the setup buffer; -1 when the file could not be read or named; -2 when a write failed.
static int WriteFileRecord(FILE *setup, FILE *input, const char *filePath, char *block,
                           SetupRecordHeader *header)
{
    long long length = MeasureByReading(input, block);
    if (length < 0 || PrepareFileHeader(filePath, length, header) != 0)
        return -1;
    if (fwrite(header, 1, sizeof *header, setup) != sizeof *header)
        return -2;
    int copied = CopyBytes(input, setup, length, block);
    if (copied != 0)
        return copied;
    return fflush(setup) == 0 ? 0 : -2;
}

static void LogAdded(const char *name)
{
    char line[LOG_LINE_SIZE];
    memcpy(line, name, strlen(name) + 1);
    strcat(line, ADDED_SUFFIX);
    LogMessage(line);
}

int AppendFileRecord(const char *setupPath, const char *filePath)
{
    FILE *setup = fopen(setupPath, "ab");
    if (!setup) {
        LogOpenFailure(setupPath);
        return -1;
    }
    FILE *input = fopen(filePath, "rb");
    if (!input) {
        fclose(setup);
        LogOpenFailure(filePath);
        return -1;
    }
    // Copying the setup into itself would never reach an end: each block makes it longer.
    if (HostSameFile(setupPath, filePath)) {
        fclose(input);
        fclose(setup);
        LogOpenFailure(filePath);
        return -1;
    }
    long long lengthBefore = SetupLengthBefore(setup);
    char *block = (char *)malloc(COPY_BLOCK_SIZE);
    SetupRecordHeader header;
    int outcome = -2;
    if (lengthBefore >= 0 && block)
        outcome = WriteFileRecord(setup, input, filePath, block, &header);
    free(block);
    fclose(input);
    if (CloseAppendedSetup(setup, setupPath, lengthBefore, outcome == 0) == 0) {
        LogAdded(header.name);
        return 0;
    }
    LogOpenFailure(outcome == -1 ? filePath : setupPath);
    return -1;
}

long long SetupLengthBefore(FILE *setup)
{
    if (fseek(setup, 0, SEEK_END) != 0)
        return -1;
    return ftell(setup);
}

int CloseAppendedSetup(FILE *setup, const char *setupPath, long long lengthBefore, int written)
{
    if (fclose(setup) == 0 && written)
        return 0;
    if (lengthBefore >= 0)
        HostTruncateFile(setupPath, lengthBefore);
    return -1;
}

int AppendTextRecord(FILE *setup, int type, const char *text, int length)
{
    SetupRecordHeader header;
    memset(&header, 0, sizeof header);
    header.length = length;
    header.type = type;
    fseek(setup, 0, SEEK_END);
    if (fwrite(&header, 1, sizeof header, setup) != sizeof header)
        return -1;
    if (fwrite(text, 1, (size_t)length, setup) != (size_t)length)
        return -1;
    return 0;
}
