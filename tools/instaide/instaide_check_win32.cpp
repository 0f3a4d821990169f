/* instaide_check_win32.cpp: a console test helper that finds Palm Desktop and calls its
   install-aide library the way the installer does, and prints what it got, so a script
   can check an installed stand-in. It guards every buffer and the stack around each call.

   instaide_check                       list every user and directory
   instaide_check name INDEX CAPACITY   one PltGetUser call, with that capacity
   instaide_check dir NAME CAPACITY     one PltGetUserDirectory call, with that capacity
   Exit: 0 done, 1 no key, 2 empty "Path", 3 no library, 4 a function missing,
   5 a call overran its buffer, left it unterminated or unbalanced the stack, 6 usage. */
#include <windows.h>
#include <stdlib.h>

// The installer passes a 32-bit int that holds the capacity where the library takes a
// pointer to a 16-bit size, so these are declared the way the installer calls them.
typedef int(WINAPI *UserCountCall)(void);
typedef int(WINAPI *UserCall)(int index, char *name, int *size);
typedef int(WINAPI *UserDirectoryCall)(const char *name, char *dir, int *size);

struct InstAide {
    UserCountCall count;
    UserCall user;
    UserDirectoryCall directory;
};

enum { GUARD_BYTES = 16, GUARD_VALUE = 0x7f, BUFFER_LIMIT = 4096 };

// Writes one line to standard output; wsprintfA keeps the lines below 1024 bytes.
static void PrintLine(const char *format, ...)
{
    char line[1100];
    va_list arguments;
    va_start(arguments, format);
    int length = wvsprintfA(line, format, arguments);
    va_end(arguments);
    line[length++] = '\n';
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, (DWORD)length, &written, NULL);
}

// Reads "Path" as the installer does and loads "<Path>\InstAide.dll" into `aide`.
// 0, or the exit code that tells which step failed.
static int LoadInstAide(InstAide *aide)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\Core", 0,
                      KEY_READ, &key) != ERROR_SUCCESS) {
        PrintLine("no Palm Desktop key");
        return 1;
    }
    char path[256 + 16] = { 0 };
    DWORD size = 256;
    LONG status = RegQueryValueExA(key, "Path", NULL, NULL, (BYTE *)path, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || size == 0 || path[0] == '\0') {
        PrintLine("no Path value");
        return 2;
    }
    lstrcatA(path, "\\InstAide.dll");
    PrintLine("library: %s", path);
    HMODULE library = LoadLibraryA(path);
    if (!library) {
        PrintLine("library not loaded");
        return 3;
    }
    aide->count = (UserCountCall)(void *)GetProcAddress(library, "PltGetUserCount");
    aide->user = (UserCall)(void *)GetProcAddress(library, "PltGetUser");
    aide->directory = (UserDirectoryCall)(void *)GetProcAddress(library, "PltGetUserDirectory");
    if (!aide->count || !aide->user || !aide->directory) {
        PrintLine("missing:%s%s%s", aide->count ? "" : " PltGetUserCount",
                  aide->user ? "" : " PltGetUser",
                  aide->directory ? "" : " PltGetUserDirectory");
        return 4;
    }
    return 0;
}

// The stack pointer, to see that a __stdcall callee removed its own arguments.
static inline unsigned StackPointer(void)
{
    unsigned pointer;
    __asm__ volatile("movl %%esp, %0" : "=r"(pointer));
    return pointer;
}

// Fills a buffer of `capacity` bytes plus a guard with GUARD_VALUE before a call.
static void ArmBuffer(char *buffer, int capacity)
{
    for (int i = 0; i < capacity + GUARD_BYTES; i++)
        buffer[i] = (char)GUARD_VALUE;
}

// 0 when the call left a NUL inside the capacity and the guard untouched; otherwise says
// what went wrong under `what` and returns 5.
static int CheckBuffer(const char *what, const char *buffer, int capacity)
{
    for (int i = capacity; i < capacity + GUARD_BYTES; i++) {
        if (buffer[i] != (char)GUARD_VALUE) {
            PrintLine("%s: wrote past its capacity of %d", what, capacity);
            return 5;
        }
    }
    for (int i = 0; i < capacity; i++) {
        if (buffer[i] == '\0')
            return 0;
    }
    PrintLine("%s: not terminated within %d", what, capacity);
    return 5;
}

// One PltGetUser call into `name` (capacity bytes plus guard); 0 or 5, result in *result.
static int CallUser(const InstAide *aide, int index, char *name, int capacity, int *result)
{
    ArmBuffer(name, capacity);
    int size = capacity;
    unsigned before = StackPointer();
    *result = aide->user(index, name, &size);
    if (StackPointer() != before) {
        PrintLine("PltGetUser: stack unbalanced, not __stdcall");
        return 5;
    }
    return CheckBuffer("PltGetUser", name, capacity);
}

// One PltGetUserDirectory call into `dir`; as CallUser.
static int CallDirectory(const InstAide *aide, const char *name, char *dir, int capacity,
                         int *result)
{
    ArmBuffer(dir, capacity);
    int size = capacity;
    unsigned before = StackPointer();
    *result = aide->directory(name, dir, &size);
    if (StackPointer() != before) {
        PrintLine("PltGetUserDirectory: stack unbalanced, not __stdcall");
        return 5;
    }
    return CheckBuffer("PltGetUserDirectory", dir, capacity);
}

// Lists every user with the installer's capacities, 50 and 256, up to the first index whose
// name call reports a failure, as the installer stops there whatever the count said.
static int ListUsers(const InstAide *aide)
{
    int count = aide->count();
    PrintLine("users: %d", count);
    char name[50 + GUARD_BYTES], dir[256 + GUARD_BYTES];
    for (int i = 0; i < count; i++) {
        int result;
        int fault = CallUser(aide, i, name, 50, &result);
        if (!fault && result < 0)
            break;
        if (!fault)
            fault = CallDirectory(aide, name, dir, 256, &result);
        if (fault)
            return fault;
        PrintLine("user %d: %s", i, name);
        PrintLine("directory: %s", dir);
    }
    return 0;
}

int main(int argc, char **argv)
{
    InstAide aide;
    int status = LoadInstAide(&aide);
    if (status)
        return status;
    if (argc == 1)
        return ListUsers(&aide);
    int capacity = argc == 4 ? atoi(argv[3]) : 0;
    int isName = argc == 4 && lstrcmpA(argv[1], "name") == 0;
    int isDir = argc == 4 && lstrcmpA(argv[1], "dir") == 0;
    if ((!isName && !isDir) || capacity <= 0 || capacity > BUFFER_LIMIT) {
        PrintLine("usage: instaide_check [name INDEX CAPACITY | dir NAME CAPACITY]");
        return 6;
    }
    static char buffer[BUFFER_LIMIT + GUARD_BYTES];
    int result = 0;
    if (isName)
        status = CallUser(&aide, atoi(argv[2]), buffer, capacity, &result);
    else
        status = CallDirectory(&aide, argv[2], buffer, capacity, &result);
    if (status == 0)
        PrintLine("result %d: [%s]", result, buffer);
    return status;
}
