/* palm_desktop_win32.cpp: finds Palm Desktop through its registry value, loads its
   install-aide library and offers its three calls as a PalmUserSource. The only file that
   knows the library's calling convention and how it takes its buffer sizes. */
#include <windows.h>

#include <string.h>

#include "installer/palm_users.h"
#include "platform/host.h"

static const char PALM_DESKTOP_KEY[] = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
static const char LIBRARY_NAME[] = "\\InstAide.dll";
enum { FOLDER_BUFFER_SIZE = 256 };

// The library takes each capacity through a pointer: a 32-bit int for the directory, a
// 16-bit short for the name. An int holding the capacity serves both on little-endian.
typedef int(WINAPI *GetUserCountCall)(void);
typedef int(WINAPI *GetUserCall)(int index, char *name, int *size);
typedef int(WINAPI *GetUserDirectoryCall)(const char *name, char *directory, int *size);

static HMODULE g_instAideLibrary;
static GetUserCountCall g_getUserCount;
static GetUserCall g_getUser;
static GetUserDirectoryCall g_getUserDirectory;

static int UserCount(void)
{
    return g_getUserCount();
}

// Whether an answer of the library can be used: the call did not report a failure (a
// negative result), wrote back no size above the capacity it was given, and left a NUL
// before the last byte of `answer` (capacity bytes, cleared before the call). A library
// that cuts what does not fit fills that last byte, so each answer is asked for with one
// byte more than the caller's buffer holds: whatever fills it did not fit the caller's.
static int AnswerIsWhole(int result, int size, const char *answer, int capacity)
{
    return result >= 0 && size <= capacity && memchr(answer, '\0', capacity - 1) != NULL;
}

// Copies a whole answer into the caller's buffer (`size` bytes); clears it otherwise. 0; -1
// when the call reported a failure; -2 when the answer did not fit.
static int TakeAnswer(int result, int whole, const char *answer, char *target, int size)
{
    memset(target, 0, size);
    if (!whole)
        return result < 0 ? -1 : -2;
    strcpy(target, answer);
    return 0;
}

static int UserName(int index, char *name, int nameSize)
{
    char answer[PALM_USER_NAME_SIZE + 1];
    if (nameSize > PALM_USER_NAME_SIZE)
        nameSize = PALM_USER_NAME_SIZE;
    int capacity = nameSize + 1;
    memset(answer, 0, sizeof answer);
    int size = capacity;
    int result = g_getUser(index, answer, &size);
    return TakeAnswer(result, AnswerIsWhole(result, size, answer, capacity), answer, name, nameSize);
}

static int UserDirectory(const char *name, char *directory, int dirSize)
{
    char answer[PALM_DIRECTORY_SIZE + 1];
    if (dirSize > PALM_DIRECTORY_SIZE)
        dirSize = PALM_DIRECTORY_SIZE;
    int capacity = dirSize + 1;
    memset(answer, 0, sizeof answer);
    int size = capacity;
    int result = g_getUserDirectory(name, answer, &size);
    return TakeAnswer(result, AnswerIsWhole(result, size, answer, capacity), answer, directory, dirSize);
}

// Reads the Palm Desktop folder into path (FOLDER_BUFFER_SIZE bytes), environment
// variables expanded, and appends the library's name. 0; -1 when the key is missing; -2
// when the value is unusable: not a terminated string, empty, too long, or not an absolute
// path (a relative one would be looked for from wherever the setup runs).
static int ReadLibraryPath(char *path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PALM_DESKTOP_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    char value[FOLDER_BUFFER_SIZE];
    memset(value, 0, sizeof value);
    DWORD type = 0;
    DWORD size = sizeof value;
    LONG status = RegQueryValueExA(key, "Path", NULL, &type, (BYTE *)value, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 ||
        value[size - 1] != '\0' || value[0] == '\0')
        return -2;
    memset(path, 0, FOLDER_BUFFER_SIZE);
    if (type == REG_SZ) {
        strcpy(path, value);
    } else {
        // The count includes the NUL; the ANSI call may want one byte more than it uses.
        DWORD expanded = ExpandEnvironmentStringsA(value, path, FOLDER_BUFFER_SIZE - 1);
        if (expanded == 0 || expanded > FOLDER_BUFFER_SIZE - 1)
            return -2;
    }
    if (!HostIsAbsolutePath(path) || strlen(path) + sizeof LIBRARY_NAME > FOLDER_BUFFER_SIZE)
        return -2;
    strcat(path, LIBRARY_NAME);
    return 0;
}

// Loads the library by its full path. Its own folder and the system folder are searched for
// the libraries it needs in turn, never the setup's folder or the current one. A system
// without those search flags refuses them as an invalid parameter; the path is absolute,
// so the older flag, which searches the library's folder first, is the fallback there.
static HMODULE LoadInstAide(const char *path)
{
    HMODULE library =
        LoadLibraryExA(path, NULL, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library && GetLastError() == ERROR_INVALID_PARAMETER)
        library = LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    return library;
}

int LocatePalmDesktop(PalmUserSource *source)
{
    char path[FOLDER_BUFFER_SIZE];
    int found = ReadLibraryPath(path);
    if (found != 0)
        return found;
    g_instAideLibrary = LoadInstAide(path);
    if (!g_instAideLibrary)
        return -1;
    g_getUserCount = (GetUserCountCall)(void *)GetProcAddress(g_instAideLibrary, "PltGetUserCount");
    g_getUser = (GetUserCall)(void *)GetProcAddress(g_instAideLibrary, "PltGetUser");
    g_getUserDirectory =
        (GetUserDirectoryCall)(void *)GetProcAddress(g_instAideLibrary, "PltGetUserDirectory");
    if (!g_getUserCount || !g_getUser || !g_getUserDirectory) {
        FreeLibrary(g_instAideLibrary);
        g_instAideLibrary = NULL;
        return -1;
    }
    source->count = UserCount;
    source->name = UserName;
    source->directory = UserDirectory;
    return 0;
}
