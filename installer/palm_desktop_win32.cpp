/* palm_desktop_win32.cpp: finds Palm Desktop through its registry value, loads its
   install-aide library and offers its three calls as a PalmUserSource. The only file that
   knows the library's calling convention and how it takes its buffer sizes. */
#include <windows.h>

#include <string.h>

#include "installer/palm_users.h"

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

// Buffers are cleared before the call and terminated after it: the library is not ours.
static void UserName(int index, char *name, int nameSize)
{
    memset(name, 0, nameSize);
    int size = nameSize;
    g_getUser(index, name, &size);
    name[nameSize - 1] = '\0';
}

static void UserDirectory(const char *name, char *directory, int dirSize)
{
    memset(directory, 0, dirSize);
    int size = dirSize;
    g_getUserDirectory(name, directory, &size);
    directory[dirSize - 1] = '\0';
}

// Reads the Palm Desktop folder into path (FOLDER_BUFFER_SIZE bytes) and appends the
// library's name. 0; -1 when the key is missing; -2 when the value is unusable.
static int ReadLibraryPath(char *path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PALM_DESKTOP_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    memset(path, 0, FOLDER_BUFFER_SIZE);
    DWORD type = 0;
    DWORD size = FOLDER_BUFFER_SIZE;
    LONG status = RegQueryValueExA(key, "Path", NULL, &type, (BYTE *)path, &size);
    RegCloseKey(key);
    // Only a terminated, non-empty string that leaves room for the library's name will do.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 ||
        path[size - 1] != '\0' || path[0] == '\0')
        return -2;
    if (strlen(path) + sizeof LIBRARY_NAME > FOLDER_BUFFER_SIZE)
        return -2;
    strcat(path, LIBRARY_NAME);
    return 0;
}

int LocatePalmDesktop(PalmUserSource *source)
{
    char path[FOLDER_BUFFER_SIZE];
    int found = ReadLibraryPath(path);
    if (found != 0)
        return found;
    // Its own folder first for the libraries it needs in turn.
    g_instAideLibrary = LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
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
