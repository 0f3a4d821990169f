/* host_win32.cpp: the host services on Windows, for the product and for the core tests
   run under Wine. Thin wrappers; the portable code decides what a failure means. */
#include <windows.h>

#include "platform/host.h"

int HostOwnPath(char *path, int pathSize)
{
    // The query truncates silently and returns the buffer size when the path does not fit.
    DWORD length = GetModuleFileNameA(NULL, path, (DWORD)pathSize);
    if (length == 0 || length >= (DWORD)pathSize) {
        path[0] = '\0';
        return -1;
    }
    return 0;
}

int HostFullPath(const char *name, char *path, int pathSize)
{
    char *finalPart;
    DWORD length = GetFullPathNameA(name, (DWORD)pathSize, path, &finalPart);
    if (length == 0 || length >= (DWORD)pathSize) {
        path[0] = '\0';
        return -1;
    }
    return 0;
}

int HostCopyFile(const char *from, const char *to)
{
    return CopyFileA(from, to, FALSE) ? 0 : -1;
}

// Opens `path` for nothing but asking who it is; other openers are not disturbed.
static HANDLE OpenForIdentity(const char *path)
{
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
}

int HostSameFile(const char *first, const char *second)
{
    HANDLE a = OpenForIdentity(first);
    HANDLE b = OpenForIdentity(second);
    BY_HANDLE_FILE_INFORMATION infoA, infoB;
    int same = a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE &&
               GetFileInformationByHandle(a, &infoA) && GetFileInformationByHandle(b, &infoB) &&
               infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
               infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
    if (a != INVALID_HANDLE_VALUE)
        CloseHandle(a);
    if (b != INVALID_HANDLE_VALUE)
        CloseHandle(b);
    return same;
}

int HostTruncateFile(const char *path, long long length)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER position;
    position.QuadPart = length;
    int cut = SetFilePointerEx(file, position, NULL, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return cut ? 0 : -1;
}
