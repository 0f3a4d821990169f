/* file_replace.cpp: temporary files beside their targets, committed by one move. That a
   temporary goes when it is not committed is the host's (HostCreateNew). */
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

int CommitTemp(HostFile temp, const char *tempPath, const char *target, int complete)
{
    // Unless kept, the temporary goes as it is closed, by its handle, not by its name.
    int kept = complete && HostKeepFile(temp) == 0;
    int closed = HostClose(temp) == 0;
    if (kept && closed && HostReplaceFile(tempPath, target) == 0)
        return 0;
    if (kept)
        HostRemoveFile(tempPath);
    return -1;
}
