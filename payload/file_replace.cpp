/* file_replace.cpp: temporary files beside their targets, committed by one move. */
#include "payload/file_replace.h"

#include <string.h>


static const char TEMP_PREFIX[] = "packwright-";
static const char TEMP_SUFFIX[] = ".tmp";
enum { TEMP_ATTEMPTS = 1000 };

HostFile CreateTempBeside(const char *target, char *tempPath)
{
    size_t folderLength = 0;
    for (size_t i = 0; target[i]; ++i)
        if (target[i] == '\\' || target[i] == '/')
            folderLength = i + 1;
    // "packwright-999.tmp" is the longest name tried.
    if (folderLength + sizeof TEMP_PREFIX + 3 + sizeof TEMP_SUFFIX > TEMP_PATH_SIZE)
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
    int closed = HostClose(temp) == 0;
    if (complete && closed && HostReplaceFile(tempPath, target) == 0)
        return 0;
    HostRemoveFile(tempPath);
    return -1;
}
