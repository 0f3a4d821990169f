/* file_replace.cpp: temporary files beside their targets, committed by one move. */
#include "payload/file_replace.h"

#include <string.h>

static const char TEMP_PREFIX[] = "packwright-";
static const char TEMP_SUFFIX[] = ".tmp";
enum { TEMP_ATTEMPTS = 1000 };
static_assert(sizeof TEMP_PREFIX - 1 + 3 + sizeof TEMP_SUFFIX == TEMP_NAME_SIZE,
              "TEMP_NAME_SIZE holds the longest name tried");

HostFile CreateTempBeside(const char *target, char *tempPath)
{
    size_t folderLength = 0;
    for (size_t i = 0; target[i]; ++i)
        if (target[i] == '\\' || target[i] == '/')
            folderLength = i + 1;
    if (folderLength > TEMP_FOLDER_LIMIT)
        return NULL;
    memcpy(tempPath, target, folderLength);
    char *name = tempPath + folderLength;
    memcpy(name, TEMP_PREFIX, sizeof TEMP_PREFIX - 1);
    char *digits = name + sizeof TEMP_PREFIX - 1;
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
        // A name another run holds is passed over; CreateNew never opens an existing file.
        char *p = digits;
        if (attempt >= 100)
            *p++ = (char)('0' + attempt / 100);
        if (attempt >= 10)
            *p++ = (char)('0' + attempt / 10 % 10);
        *p++ = (char)('0' + attempt % 10);
        memcpy(p, TEMP_SUFFIX, sizeof TEMP_SUFFIX);
        HostFile temp = HostCreateNew(tempPath);
        if (temp)
            return temp;
    }
    return NULL;
}

// 1 when `name` is one CreateTempBeside gives: the prefix, one to three digits, the suffix.
static int IsTempName(const char *name)
{
    if (strncmp(name, TEMP_PREFIX, sizeof TEMP_PREFIX - 1) != 0)
        return 0;
    const char *digits = name + sizeof TEMP_PREFIX - 1;
    size_t count = strspn(digits, "0123456789");
    return count >= 1 && count <= 3 && strcmp(digits + count, TEMP_SUFFIX) == 0;
}

// Removes the file `found` of the folder `context` when it is a temporary. Natively a
// backslash is part of a name, so a folder spelt with them is part of what was found.
static void RemoveIfTemp(const char *found, void *context)
{
    const char *folder = (const char *)context;
    const char *name = found;
    for (const char *p = found; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    char path[TEMP_PATH_SIZE];
    size_t folderLength = strlen(folder);
    if (!IsTempName(name) || folderLength + strlen(name) >= sizeof path)
        return;
    memcpy(path, folder, folderLength);
    strcpy(path + folderLength, name);
    HostRemoveFile(path);
}

void RemoveStaleTemps(const char *folder)
{
    size_t folderLength = strlen(folder);
    if (folderLength > TEMP_FOLDER_LIMIT)
        return;
    char pattern[TEMP_PATH_SIZE];
    memcpy(pattern, folder, folderLength);
    char *p = pattern + folderLength;
    memcpy(p, TEMP_PREFIX, sizeof TEMP_PREFIX - 1);
    p += sizeof TEMP_PREFIX - 1;
    *p++ = '*';
    memcpy(p, TEMP_SUFFIX, sizeof TEMP_SUFFIX);
    HostFindFiles(pattern, RemoveIfTemp, (void *)folder);
}

int CommitTemp(HostFile temp, const char *tempPath, const char *target, int complete)
{
    int closed = HostClose(temp) == 0;
    if (complete && closed && HostReplaceFile(tempPath, target) == 0)
        return 0;
    HostRemoveFile(tempPath);
    return -1;
}
