/* instaide_win32.cpp: a stand-in InstAide.dll, so the installer can be tried and tested
   without Palm Desktop. It reports the users listed in "users.txt" beside the DLL; the
   folders themselves are made by tools/install_palm_desktop.sh, not here.

   users.txt: one user a line, the name, one TAB, then the user's directory as an absolute
   Windows path ("Ann Lee<TAB>C:\Palm\Ann"). Lines end in LF or CR LF. Blank lines, lines
   starting with '#', and lines without a TAB or with an empty name are not users. Users
   keep the file's order; index 0 is the first. Names and paths are bytes of the ANSI code
   page, compared exactly. A missing, unreadable or over-long (64 KiB) file lists no one.

   So that callers can be tested against a library that misbehaves, the directory is given
   back as written, even when it is empty or relative, and a second TAB may follow it with
   words, separated by spaces, that make a call answer as usual but report a failure:
   "fail-user" for PltGetUser, "fail-directory" for PltGetUserDirectory; and a first line
   "#count N" makes PltGetUserCount report N (up to 2147483647) whoever the file lists. */
#include <windows.h>

enum { USERS_FILE_LIMIT = 65536 };

static char g_usersPath[MAX_PATH];
static char g_usersText[USERS_FILE_LIMIT];

struct UserLine {
    const char *name;
    int nameLength;
    const char *directory;
    int directoryLength;
    const char *options;  // the words after a second TAB, if any
    int optionsLength;
};

// Notes where users.txt is: the loader hands us our own module, and the caller's
// current directory says nothing about where the library lives.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    DisableThreadLibraryCalls(module);
    DWORD length = GetModuleFileNameA(module, g_usersPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 1)
        return FALSE;
    int slash = (int)length;
    while (slash > 0 && g_usersPath[slash - 1] != '\\' && g_usersPath[slash - 1] != '/')
        slash--;
    const char fileName[] = "users.txt";
    if (slash + (int)sizeof fileName > MAX_PATH)
        return FALSE;
    for (int i = 0; i < (int)sizeof fileName; i++)
        g_usersPath[slash + i] = fileName[i];
    return TRUE;
}

// Reads users.txt afresh into g_usersText, so an edit shows at the next call.
// The byte count, or -1 when the file cannot be read whole.
static int ReadUsersFile(void)
{
    HANDLE file = CreateFileA(g_usersPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    DWORD size = GetFileSize(file, NULL);
    DWORD got = 0;
    BOOL read = size < USERS_FILE_LIMIT && ReadFile(file, g_usersText, size, &got, NULL);
    CloseHandle(file);
    if (!read || got != size)
        return -1;
    return (int)size;
}

// Finds the next user at or after *offset in text (length bytes) and moves *offset past
// its line. 0 with `user` filled, -1 when no user is left.
static int NextUser(const char *text, int length, int *offset, UserLine *user)
{
    while (*offset < length) {
        const char *line = text + *offset;
        int lineLength = 0;
        while (*offset + lineLength < length && line[lineLength] != '\n')
            lineLength++;
        *offset += lineLength + 1;
        if (lineLength > 0 && line[lineLength - 1] == '\r')
            lineLength--;
        int tab = 0;
        while (tab < lineLength && line[tab] != '\t')
            tab++;
        if (lineLength == 0 || line[0] == '#' || tab == 0 || tab == lineLength)
            continue;
        int second = tab + 1;
        while (second < lineLength && line[second] != '\t')
            second++;
        user->name = line;
        user->nameLength = tab;
        user->directory = line + tab + 1;
        user->directoryLength = second - tab - 1;
        user->options = line + second + (second < lineLength ? 1 : 0);
        user->optionsLength = lineLength - second - (second < lineLength ? 1 : 0);
        return 0;
    }
    return -1;
}

// 1 when the user's options hold `word` as one of their space-separated words.
static int HasOption(const UserLine *user, const char *word)
{
    int wordLength = lstrlenA(word);
    int at = 0;
    while (at < user->optionsLength) {
        int end = at;
        while (end < user->optionsLength && user->options[end] != ' ')
            end++;
        int same = end - at == wordLength;
        for (int i = 0; same && i < wordLength; i++)
            same = user->options[at + i] == word[i];
        if (same)
            return 1;
        at = end + 1;
    }
    return 0;
}

// Copies length bytes of source into target (capacity bytes), cut to capacity - 1 and
// always NUL-terminated. 0 when all of it fitted, -1 when it was cut.
static int CopyCut(char *target, int capacity, const char *source, int length)
{
    int copied = length < capacity - 1 ? length : capacity - 1;
    for (int i = 0; i < copied; i++)
        target[i] = source[i];
    target[copied] = '\0';
    return copied == length ? 0 : -1;
}

// The count a first line "#count N" claims, or -1 when the file has no such line.
static int ClaimedCount(const char *text, int length)
{
    static const char directive[] = "#count ";
    int at = 0;
    while (at < (int)sizeof directive - 1 && at < length && text[at] == directive[at])
        at++;
    if (at != (int)sizeof directive - 1)
        return -1;
    unsigned long long value = 0;
    int digits = 0;
    for (; at < length && text[at] >= '0' && text[at] <= '9' && digits < 10; at++, digits++)
        value = value * 10 + (unsigned)(text[at] - '0');
    return digits > 0 && value <= 0x7FFFFFFF ? (int)value : -1;
}

// The number of users, 0 for none, or the count users.txt claims; -1 when it cannot be read.
extern "C" int WINAPI PltGetUserCount(void)
{
    int length = ReadUsersFile();
    if (length < 0)
        return -1;
    int claimed = ClaimedCount(g_usersText, length);
    if (claimed >= 0)
        return claimed;
    int count = 0, offset = 0;
    UserLine user;
    while (NextUser(g_usersText, length, &offset, &user) == 0)
        count++;
    return count;
}

// Fills name (capacity *size, read as 16 bits: callers pass a 32-bit int here, whose low
// half is the capacity on this little-endian machine) with user `index`, cut to fit.
// 0 on success; -1 for a bad index, an unreadable file or no room, with name left empty
// whenever there is a byte for the NUL, and -1 with the name filled for "fail-user".
// *size is not written.
extern "C" int WINAPI PltGetUser(int index, char *name, short *size)
{
    if (!name || !size || *size <= 0)
        return -1;
    name[0] = '\0';
    int length = ReadUsersFile();
    int offset = 0;
    UserLine user;
    for (int i = 0; length >= 0 && NextUser(g_usersText, length, &offset, &user) == 0; i++) {
        if (i == index) {
            CopyCut(name, *size, user.name, user.nameLength);
            return HasOption(&user, "fail-user") ? -1 : 0;
        }
    }
    return -1;
}

// Fills dir (capacity *size, read as 16 bits like PltGetUser's, so a caller's int and a
// short both work) with the directory of the first user called exactly `name`.
// 0 on success; -1 for an unknown name, an unreadable file, no room, or a directory cut
// to fit (a cut path names some other folder), and for "fail-directory" after filling dir.
// dir is empty for an unknown name.
extern "C" int WINAPI PltGetUserDirectory(const char *name, char *dir, short *size)
{
    if (!name || !dir || !size || *size <= 0)
        return -1;
    dir[0] = '\0';
    int length = ReadUsersFile();
    int offset = 0;
    UserLine user;
    while (length >= 0 && NextUser(g_usersText, length, &offset, &user) == 0) {
        int same = user.nameLength == lstrlenA(name);
        for (int i = 0; same && i < user.nameLength; i++)
            same = user.name[i] == name[i];
        if (same) {
            int cut = CopyCut(dir, *size, user.directory, user.directoryLength);
            return HasOption(&user, "fail-directory") ? -1 : cut;
        }
    }
    return -1;
}
