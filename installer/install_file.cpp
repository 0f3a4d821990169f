/* install_file.cpp: one file record written into a folder, through a temporary file that
   replaces the target only once it is whole and its checksum holds. */
#include "installer/install_file.h"

#include <string.h>

#include "payload/byte_copy.h"
#include "payload/file_replace.h"

enum { TARGET_PATH_SIZE = 256, DEVICE_NAME_SIZE = 8 };

static const char *const deviceNames[] = { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };

static char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// 1 for the digits of a port name. Windows counts the superscripts one, two and three
// (0xB9, 0xB2, 0xB3 in Windows-1252, as in ISO 8859-1) as digits there too: "COM\xb9" is COM1.
static int IsPortDigit(char c)
{
    return (c >= '0' && c <= '9') || c == '\xb9' || c == '\xb2' || c == '\xb3';
}

// 1 when `name` opens a device whatever its extension: Windows looks at the part before the
// first dot, trailing blanks dropped.
static int IsDeviceName(const char *name)
{
    // However many blanks stand before the dot: "CON      .prc" is CON as well.
    size_t length = strcspn(name, ".");
    while (length > 0 && name[length - 1] == ' ')
        --length;
    if (length >= DEVICE_NAME_SIZE)
        return 0;  // longer than any device name
    char base[DEVICE_NAME_SIZE];
    for (size_t i = 0; i < length; ++i)
        base[i] = UpperAscii(name[i]);
    base[length] = '\0';
    for (const char *device : deviceNames)
        if (strcmp(base, device) == 0)
            return 1;
    return length == 4 && (memcmp(base, "COM", 3) == 0 || memcmp(base, "LPT", 3) == 0) &&
           IsPortDigit(base[3]);
}

int IsPlainFileName(const char *name)
{
    size_t length = strlen(name);
    if (length == 0 || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return 0;
    for (const char *p = name; *p; ++p)
        if ((unsigned char)*p < 32 || strchr("\\/:<>\"|?*", *p))
            return 0;
    if (name[length - 1] == '.' || name[length - 1] == ' ')
        return 0;
    return !IsDeviceName(name);
}

// Copies the record's data into `temp` and checks it. 0 when every byte arrived as
// recorded; -1 when the record is damaged (cut short, or its CRC-32 does not hold) or a read
// failed; -2 when a write failed.
static int WriteCheckedData(const SetupPayload *payload, long long offset,
                            const SetupRecordHeader *header, HostFile temp)
{
    long long dataStart = offset + RECORD_HEADER_SIZE;
    // Data running into a certificate table, or past the end, is not the file's.
    if (header->length < 0 || dataStart + header->length > payload->end ||
        HostSeek(payload->file, dataStart) != 0)
        return -1;
    uint32_t crc = 0;
    int copied = CopyBytes(payload->file, temp, header->length, &crc);
    if (copied != 0)
        return copied;
    if (HasChecksum(header) && crc != header->checksum)
        return -1;
    return HostFileLength(temp) == header->length ? 0 : -2;
}

int InstallFileRecord(const SetupPayload *payload, long long offset, const SetupRecordHeader *header,
                      const char *folder)
{
    char target[TARGET_PATH_SIZE];
    size_t folderLength = strlen(folder);
    size_t nameLength = strlen(header->name);
    if (!IsPlainFileName(header->name) || folderLength + nameLength >= sizeof target)
        return -1;
    memcpy(target, folder, folderLength);
    memcpy(target + folderLength, header->name, nameLength + 1);
    char tempPath[TEMP_PATH_SIZE];
    HostFile temp = CreateTempBeside(target, tempPath);
    if (!temp)
        return -2;
    int written = WriteCheckedData(payload, offset, header, temp);
    if (CommitTemp(temp, tempPath, target, written == 0) != 0)
        return written != 0 ? written : -2;
    return 0;
}
