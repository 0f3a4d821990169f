/* install_file.cpp: one file record written into a folder, through a temporary file that
   replaces the target only once it is whole and its checksum holds. */
#include "installer/install_file.h"

#include <string.h>

#include "payload/byte_copy.h"
#include "payload/file_replace.h"
#include "payload/plain_file_name.h"
#include "payload/record_checksum.h"

enum { TARGET_PATH_SIZE = 256 };

// Copies the record's data into `temp` and checks it. 0 when every byte arrived as
// recorded; -1 when the length is negative or a read failed; -2 when a write failed;
// INSTALL_FILE_CUT_SHORT or INSTALL_FILE_MISMATCH when the record is damaged.
static int WriteCheckedData(const SetupPayload *payload, long long offset,
                            const SetupRecordHeader *header, HostFile temp, const CopyWatch *watch)
{
    if (header->length < 0)
        return -1;
    // Data running into a certificate table, or past the end, is not the file's.
    RecordData data = RecordDataAt(payload, offset, header);
    if (!data.whole)
        return INSTALL_FILE_CUT_SHORT;
    if (HostSeek(payload->file, data.start) != 0)
        return -1;
    int copied = CopyCheckedBytes(payload->file, temp, header, watch);
    if (copied != 0)
        return copied == RECORD_SUM_FAILS ? INSTALL_FILE_MISMATCH : copied;
    return HostFileLength(temp) == header->length ? 0 : -2;
}

int InstallFileRecord(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                      const char *folder, const char *name, const CopyWatch *watch)
{
    char target[TARGET_PATH_SIZE];
    size_t folderLength = strlen(folder);
    size_t nameLength = strlen(name);
    if (!IsPlainFileName(header->name) || folderLength + nameLength >= sizeof target)
        return -1;
    memcpy(target, folder, folderLength);
    memcpy(target + folderLength, name, nameLength + 1);
    char tempPath[TEMP_PATH_SIZE];
    HostFile temp = CreateTempBeside(target, tempPath);
    if (!temp)
        return -2;
    int written = WriteCheckedData(payload, offset, header, temp, watch);
    if (CommitTemp(temp, tempPath, target, written == 0) != 0)
        return written != 0 ? written : -2;
    return 0;
}
