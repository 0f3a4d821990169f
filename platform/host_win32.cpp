/* host_win32.cpp: the host services on Windows, for the product and for the core tests
   run under Wine. Thin wrappers; the portable code decides what a failure means. Bulk I/O
   goes straight to ReadFile and WriteFile: stdio's extra copy costs several times the
   system's own time under Wine. */
#include <windows.h>

#include "platform/host.h"
#include "text/windows1252.h"

// The longest path Windows gives for a module, and room for the "\\?\" that a path of
// MAX_PATH characters or more needs before it.
enum { OWN_PATH_LIMIT = 32768, LONG_PATH_PREFIX = 4 };

static HostFile FromHandle(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE ? NULL : (HostFile)handle;
}

static HANDLE ToHandle(HostFile file)
{
    return (HANDLE)file;
}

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

HostFile HostOpenOwnFile(void)
{
    // The ANSI name turns characters outside the code page into '?', which opens nothing.
    static WCHAR buffer[LONG_PATH_PREFIX + OWN_PATH_LIMIT];
    WCHAR *path = buffer + LONG_PATH_PREFIX;
    DWORD length = GetModuleFileNameW(NULL, path, OWN_PATH_LIMIT);
    if (length == 0 || length >= OWN_PATH_LIMIT)
        return NULL;
    // A path of MAX_PATH characters or more opens only spelt "\\?\C:\...", which hands it
    // to the file system as it stands; the module's path is already whole. A share's path
    // ("\\server\...") that long is not opened: a silent run then ends with an exit code.
    if (length >= MAX_PATH && path[0] != '\\') {
        path -= 4;
        CopyMemory(path, L"\\\\?\\", 4 * sizeof(WCHAR));
    }
    return FromHandle(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL));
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

int HostIsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Moves *p past one part of a UNC path (the server or the share). 1 when the part is a
// name: not empty, and for the server neither "?" nor dots only, since "\\?\" and "\\.\"
// reach raw paths and devices, not a share.
static int SkipUncPart(const char **p, int isServer)
{
    const char *start = *p;
    int dotsOnly = 1;
    while (**p && !HostIsPathSeparator(**p)) {
        dotsOnly = dotsOnly && **p == '.';
        ++*p;
    }
    if (*p == start)
        return 0;
    return !isServer || (!dotsOnly && !(*p - start == 1 && *start == '?'));
}

int HostIsAbsolutePath(const char *path)
{
    char drive = path[0];
    // "C:Palm" is relative to drive C's current folder.
    if (((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) && path[1] == ':')
        return HostIsPathSeparator(path[2]);
    // "\Palm" is on the current drive. Windows takes '/' for '\' throughout.
    if (!HostIsPathSeparator(path[0]) || !HostIsPathSeparator(path[1]))
        return 0;
    const char *p = path + 2;
    if (!SkipUncPart(&p, 1) || !HostIsPathSeparator(*p))
        return 0;
    ++p;
    return SkipUncPart(&p, 0);
}

int HostRecordName(const char *fileName, int spelling, char *recordName, int recordNameSize)
{
    if (spelling == PATH_UTF8)
        return Utf8ToWindows1252(fileName, recordName, recordNameSize);
    // The ANSI file functions already spell names in the ANSI code page.
    int length = lstrlenA(fileName);
    if (length >= recordNameSize) {
        recordName[0] = '\0';
        return -1;
    }
    CopyMemory(recordName, fileName, length + 1);
    return 0;
}

// Opens `path` for nothing but asking who it is; other openers are not disturbed.
static HANDLE OpenForIdentity(const char *path)
{
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
}

// The system's query of a file's index alone (FileInternalInformation), without the volume
// lookup that GetFileInformationByHandle makes.
typedef LONG(WINAPI *QueryFileCall)(HANDLE file, void *status, void *information, ULONG size,
                                    int informationClass);
enum { FILE_INTERNAL_INFORMATION = 6 };

// 0 when the two files' indices differ, so that they cannot be one file; 1 when they are
// equal or cannot be had, and the full comparison must decide.
static int IndicesMayMatch(HANDLE a, HANDLE b)
{
    static QueryFileCall query;
    if (!query) {
        HMODULE system = GetModuleHandleA("ntdll.dll");
        query = system ? (QueryFileCall)(void *)GetProcAddress(system, "NtQueryInformationFile") : NULL;
        if (!query)
            return 1;
    }
    ULONG_PTR status[2];
    LARGE_INTEGER indexA, indexB;
    if (query(a, status, &indexA, sizeof indexA, FILE_INTERNAL_INFORMATION) != 0 ||
        query(b, status, &indexB, sizeof indexB, FILE_INTERNAL_INFORMATION) != 0)
        return 1;
    return indexA.QuadPart == indexB.QuadPart;
}

// Under Wine GetFileInformationByHandle asks the mount manager for the volume's serial
// number, some 0.8 ms a call, so files are first told apart by their indices alone.
static int SameHandles(HANDLE a, HANDLE b)
{
    if (!IndicesMayMatch(a, b))
        return 0;
    BY_HANDLE_FILE_INFORMATION infoA, infoB;
    return GetFileInformationByHandle(a, &infoA) && GetFileInformationByHandle(b, &infoB) &&
           infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}

int HostSameFile(const char *first, const char *second)
{
    HANDLE a = OpenForIdentity(first);
    HANDLE b = OpenForIdentity(second);
    int same = a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE && SameHandles(a, b);
    if (a != INVALID_HANDLE_VALUE)
        CloseHandle(a);
    if (b != INVALID_HANDLE_VALUE)
        CloseHandle(b);
    return same;
}

int HostSameOpenFile(HostFile first, HostFile second)
{
    return SameHandles(ToHandle(first), ToHandle(second));
}

int HostIsFolder(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

HostFile HostOpenRead(const char *path)
{
    return FromHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL));
}

// The wide spelling of a UTF-8 path into wide (MAX_PATH characters). 0, or -1 when the
// path is no UTF-8 or does not fit.
static int WidePath(const char *path, WCHAR *wide)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH) ? 0 : -1;
}

HostFile HostOpenReadUtf8(const char *path)
{
    WCHAR wide[MAX_PATH];
    if (WidePath(path, wide) != 0)
        return NULL;
    return FromHandle(CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL));
}

HostFile HostOpenSpelt(const char *path, int spelling)
{
    return spelling == PATH_UTF8 ? HostOpenReadUtf8(path) : HostOpenRead(path);
}

int HostFullPathUtf8(const char *name, char *path, int pathSize)
{
    WCHAR wide[MAX_PATH];
    WCHAR full[MAX_PATH];
    if (WidePath(name, wide) != 0)
        return -1;
    DWORD length = GetFullPathNameW(wide, MAX_PATH, full, NULL);
    if (length == 0 || length >= MAX_PATH)
        return -1;
    return WideCharToMultiByte(CP_UTF8, 0, full, -1, path, pathSize, NULL, NULL) ? 0 : -1;
}

int HostLogsUtf8(void)
{
    return 0;
}

HostFile HostOpenUpdate(const char *path)
{
    // Readers may share; a second writer may not, so two appends never interleave.
    return FromHandle(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
}

// Marks an open file to be removed when its last handle closes, or takes the mark off.
static BOOL MarkForRemoval(HANDLE file, BOOL remove)
{
    FILE_DISPOSITION_INFO disposition = { (BOOLEAN)remove };
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

HostFile HostCreateNew(const char *path)
{
    // Marked at once, the file goes with the process's handles however the process ends, and
    // its name is never asked later to delete it, when it may name a link to another file.
    // One that cannot be marked is taken back at once, under the name just made.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, NULL, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE && !MarkForRemoval(file, TRUE)) {
        CloseHandle(file);
        DeleteFileA(path);
        return NULL;
    }
    return FromHandle(file);
}

int HostKeepFile(HostFile file)
{
    return MarkForRemoval(ToHandle(file), FALSE) ? 0 : -1;
}

int HostRead(HostFile file, void *buffer, int size)
{
    int total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(ToHandle(file), (char *)buffer + total, (DWORD)(size - total), &got, NULL))
            return -1;
        if (got == 0)
            break;
        total += (int)got;
    }
    return total;
}

int HostWrite(HostFile file, const void *buffer, int size)
{
    DWORD written = 0;
    if (!WriteFile(ToHandle(file), buffer, (DWORD)size, &written, NULL))
        return -1;
    return written == (DWORD)size ? 0 : -1;
}

int HostSeek(HostFile file, long long offset)
{
    LARGE_INTEGER position;
    position.QuadPart = offset;
    return offset >= 0 && SetFilePointerEx(ToHandle(file), position, NULL, FILE_BEGIN) ? 0 : -1;
}

long long HostFileLength(HostFile file)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(ToHandle(file), &size) ? size.QuadPart : -1;
}

int HostSetFileLength(HostFile file, long long length)
{
    return HostSeek(file, length) == 0 && SetEndOfFile(ToHandle(file)) ? 0 : -1;
}

int HostClose(HostFile file)
{
    return CloseHandle(ToHandle(file)) ? 0 : -1;
}

int HostRemoveFile(const char *path)
{
    return DeleteFileA(path) ? 0 : -1;
}

int HostReplaceFile(const char *from, const char *to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

void HostQuietErrors(void)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

int HostMakeFolder(const char *path)
{
    return CreateDirectoryA(path, NULL) ? 0 : -1;
}

int HostLastError(void)
{
    return (int)GetLastError();
}

void HostErrorText(int error, char *text, int textSize)
{
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                                  (DWORD)error, 0, text, (DWORD)textSize, NULL);
    if (length == 0 && textSize >= 24)
        wsprintfA(text, "error %d", error);
    else if (length == 0 && textSize > 0)
        text[0] = '\0';
    // The system's text ends with a full stop and a line break.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.'))
        text[--length] = '\0';
}

unsigned HostTicks(void)
{
    return GetTickCount();
}
