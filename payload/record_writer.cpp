/* record_writer.cpp: appends file and text records to the end of a setup. A record is
   written whole or not at all; the program bytes in front are never checked. */
#include "payload/record_writer.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "payload/byte_copy.h"
#include "payload/crc32.h"
#include "payload/plain_file_name.h"
#include "payload/record_checksum.h"
#include "payload/scan.h"
#include "payload/setup_format.h"
#include "text/message_log.h"
#include "text/windows1252.h"

static const char ADDED_SUFFIX[] = " (added)";
static const char SIGNATURE_REMOVED_BEFORE[] = "The signature of ";
static const char SIGNATURE_REMOVED_AFTER[] = " was removed; sign the setup again.";

enum { FULL_PATH_SIZE = ADDED_NAME_SIZE };

// Notes why an append step failed, the system's error code first, before any other call
// can change it; returns `outcome`.
static int Fail(SetupAppend *append, int failure, int outcome)
{
    append->systemError = failure == APPEND_SYSTEM ? HostLastError() : 0;
    append->failure = failure;
    return outcome;
}

// 1 when a record of `dataLength` bytes still fits below the 2^31 - 1 bytes a setup may have.
static int RecordFits(const SetupAppend *append, long long dataLength)
{
    return dataLength >= 0 && append->recordsEnd + RECORD_HEADER_SIZE + dataLength <= INT32_MAX;
}

// Finds where the new records go and how many files the setup holds, and starts the
// unsigned copy when the setup has a security entry. 0 or -1; -1 too when a read fails, since
// a guess at where the records end could cut them off.
static int PrepareAppend(SetupAppend *append)
{
    AppendPoint point;
    if (FindAppendPoint(append->setup, &point) != 0)
        return -1;
    append->recordsStart = point.at;
    append->fileRecords = point.fileRecords;
    append->file = append->setup;
    if (point.clearEntry) {
        if (BeginUnsignedCopy(append->setup, &point, append->path, &append->copy) != 0)
            return -1;
        append->file = append->copy.file;
    }
    return HostSeek(append->file, append->recordsStart);
}

int BeginAppend(const char *setupPath, SetupAppend *append)
{
    memset(append, 0, sizeof *append);
    append->path = setupPath;
    if (!setupPath) {
        append->recordsStart = append->recordsEnd = STUB_LENGTH;
        return 0;
    }
    append->setup = HostOpenUpdate(setupPath);
    if (!append->setup) {
        Fail(append, APPEND_SYSTEM, -1);
        LogOpenFailure(setupPath);
        return -1;
    }
    if (PrepareAppend(append) != 0) {
        Fail(append, APPEND_SYSTEM, -1);
        if (append->copy.file)
            CommitTemp(append->copy.file, append->copy.path, setupPath, 0);
        HostClose(append->setup);
        LogOpenFailure(setupPath);
        return -1;
    }
    append->recordsEnd = append->recordsStart;
    return 0;
}


// Closes an append made in place; when its records did not all reach the disk they are cut
// off again. 1 when they stand.
static int CloseInPlace(SetupAppend *append, int complete)
{
    if (!complete) {
        HostSetFileLength(append->setup, append->recordsStart);
        HostClose(append->setup);
        return 0;
    }
    if (HostClose(append->setup) == 0)
        return 1;
    Fail(append, APPEND_SYSTEM, 0);
    // The records may not have reached the disk: reopen to cut them off.
    HostFile setup = HostOpenUpdate(append->path);
    if (setup) {
        HostSetFileLength(setup, append->recordsStart);
        HostClose(setup);
    }
    return 0;
}

int FinishAppend(SetupAppend *append, int written)
{
    int complete = written && !append->broken;
    int removed = append->copy.file != NULL;
    int stands;
    if (!append->setup) {
        stands = complete;  // a check: nothing was opened, nothing is logged
        append->added.count = 0;
    } else if (removed) {
        // The setup itself was only read; the copy replaces it, or goes.
        HostClose(append->setup);
        stands = CommitTemp(append->copy.file, append->copy.path, append->path, complete) == 0;
        if (!stands && complete)
            Fail(append, APPEND_SYSTEM, 0);
    } else {
        stands = CloseInPlace(append, complete);
    }
    if (stands && removed)
        LogNamed(SIGNATURE_REMOVED_BEFORE, FinalComponent(append->path), SIGNATURE_REMOVED_AFTER);
    for (int i = 0; stands && i < append->added.count; ++i)
        LogNamed("", append->added.names + i * ADDED_NAME_SIZE, ADDED_SUFFIX);
    free(append->added.names);
    // What failed stays readable for the caller's report.
    int failure = append->failure, systemError = append->systemError;
    const char *path = append->path;
    memset(append, 0, sizeof *append);
    append->failure = failure;
    append->systemError = systemError;
    append->path = path;
    return stands ? 0 : -1;
}

// Fills a zeroed header with the name of `filePath` (spelt as `spelling` says) and copies
// its name as the log shows it into shownName (FULL_PATH_SIZE bytes): as the file system
// spells it, or for a UTF-8 path where the log is in the ANSI code page, as stored. Asked
// before the file is opened, so that a device name opens nothing. 0; -1 when its name cannot
// be stored; -4 when it has no spelling in the code page of record names; -5 when an
// installer would refuse it.
static int NameFileRecord(SetupAppend *append, const char *filePath, int spelling,
                          SetupRecordHeader *header, char *shownName)
{
    memset(header, 0, sizeof *header);
    char fullPath[FULL_PATH_SIZE];
    int utf8 = spelling == PATH_UTF8;
    if ((utf8 ? HostFullPathUtf8(filePath, fullPath, sizeof fullPath)
              : HostFullPath(filePath, fullPath, sizeof fullPath)) != 0)
        return Fail(append, APPEND_PATH_TOO_LONG, -1);
    const char *name = FinalComponent(fullPath);
    if (name[0] == '\0')
        return Fail(append, APPEND_NO_NAME, -1);
    int spelt = HostRecordName(name, spelling, header->name, RECORD_NAME_SIZE);
    if (spelt != 0)
        return spelt == -2 ? Fail(append, APPEND_NO_SPELLING, -4) : Fail(append, APPEND_NAME_TOO_LONG, -1);
    if (!IsPlainFileName(header->name))
        return Fail(append, APPEND_NOT_PLAIN_NAME, -5);
    if (utf8 && !HostLogsUtf8())
        name = header->name;
    memcpy(shownName, name, strlen(name) + 1);
    header->type = REC_FILE;
    return 0;
}

// Writes the named header, the file's bytes, then the seal with the CRC taken on the way.
// 0 when all of it was written; -1 when the file could not be read or may not be added;
// -2 when a write failed.
static int WriteFileRecord(SetupAppend *append, HostFile input, SetupRecordHeader *header)
{
    // The size the system keeps: a regular file is not read through twice.
    long long length = HostFileLength(input);
    if (length < 0)
        return Fail(append, APPEND_SYSTEM, -1);
    if (length > INT32_MAX || !RecordFits(append, length))
        return Fail(append, APPEND_TOO_LARGE, -1);
    header->length = (int32_t)length;
    // A check reads the file through, as a copy would, and writes nothing.
    HostFile setup = append->file;
    if (setup && HostWrite(setup, header, sizeof *header) != 0)
        return Fail(append, APPEND_SYSTEM, -2);
    uint32_t crc = RecordHeaderSum(header);
    int copied = CopyBytes(input, setup, length, &crc, NULL);
    if (copied != 0)
        return Fail(append, APPEND_SYSTEM, copied);
    SealRecordHeader(header, crc);
    if (setup && (HostSeek(setup, append->recordsEnd + RECORD_SEAL_AT) != 0 ||
                  HostWrite(setup, (const char *)header + RECORD_SEAL_AT, RECORD_SEAL_SIZE) != 0))
        return Fail(append, APPEND_SYSTEM, -2);
    return 0;
}

// Keeps the name of a record just written for FinishAppend's line. 0, or -1 without memory.
static int KeepAddedName(SetupAppend *append, const char *shownName)
{
    AddedNames *added = &append->added;
    if (!added->names) {
        added->names = (char *)malloc((size_t)MAX_FILE_ENTRIES * ADDED_NAME_SIZE);
        if (!added->names)
            return -1;
    }
    memcpy(added->names + added->count * ADDED_NAME_SIZE, shownName, strlen(shownName) + 1);
    ++added->count;
    return 0;
}

int AddFileRecord(SetupAppend *append, const char *filePath, int spelling)
{
    SetupRecordHeader header;
    char shownName[FULL_PATH_SIZE];
    int named = NameFileRecord(append, filePath, spelling, &header, shownName);
    if (named != 0)
        return named;
    HostFile input = HostOpenSpelt(filePath, spelling);
    if (!input)
        return Fail(append, APPEND_SYSTEM, -1);
    // Copying the setup into itself would never reach an end: each block makes it longer.
    if (append->setup && HostSameOpenFile(append->setup, input)) {
        HostClose(input);
        return Fail(append, APPEND_SAME_FILE, -1);
    }
    // The installer lists a hundred files; a further one could never be installed.
    if (append->fileRecords >= MAX_FILE_ENTRIES) {
        HostClose(input);
        return Fail(append, APPEND_FILE_LIMIT, -3);
    }
    int outcome = append->file && HostSeek(append->file, append->recordsEnd) != 0
                      ? Fail(append, APPEND_SYSTEM, -2)
                      : WriteFileRecord(append, input, &header);
    HostClose(input);
    if (outcome == 0 && KeepAddedName(append, shownName) != 0)
        outcome = Fail(append, APPEND_SYSTEM, -1);
    if (outcome != 0) {
        // Whatever reached the setup goes again; if even that fails, none of the append stands.
        if (append->file && HostSetFileLength(append->file, append->recordsEnd) != 0)
            append->broken = 1;
        return outcome;
    }
    append->recordsEnd += RECORD_HEADER_SIZE + header.length;
    append->lastLength = header.length;
    ++append->fileRecords;
    return 0;
}

const char *LastAddedName(const SetupAppend *append)
{
    return append->added.count > 0 ? append->added.names + (append->added.count - 1) * ADDED_NAME_SIZE : "";
}

int AppendFileRecord(const char *setupPath, const char *filePath)
{
    SetupAppend append;
    if (BeginAppend(setupPath, &append) != 0)
        return -1;
    int outcome = AddFileRecord(&append, filePath, PATH_HOST);
    if (FinishAppend(&append, outcome == 0) == 0)
        return 0;
    LogFileFailure(setupPath, filePath, outcome);
    return -1;
}

void LogFileFailure(const char *setupPath, const char *filePath, int outcome)
{
    LogOpenFailure(outcome == -2 ? setupPath : filePath);
    if (outcome == -3)
        LogMessage("A setup holds at most 100 files.");
    if (outcome == -4)
        LogMessage("The file's name cannot be spelt in Windows-1252, the code page of record names.");
    if (outcome == -5)
        LogMessage("The installer would not write a file of this name.");
}

int AppendTextRecord(SetupAppend *append, int type, const char *text, int length)
{
    if (!RecordFits(append, length))
        return Fail(append, APPEND_TOO_LARGE, -1);
    SetupRecordHeader header;
    memset(&header, 0, sizeof header);
    header.length = length;
    header.type = type;
    SealRecordHeader(&header, Crc32Update(RecordHeaderSum(&header), text, (size_t)length));
    if (append->file && (HostWrite(append->file, &header, sizeof header) != 0 ||
                         HostWrite(append->file, text, length) != 0))
        return Fail(append, APPEND_SYSTEM, -1);
    append->recordsEnd += RECORD_HEADER_SIZE + length;
    return 0;
}
