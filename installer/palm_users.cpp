/* palm_users.cpp: the choice of a Palm Desktop user. Where the users come from is the
   PalmUserSource's business (palm_desktop_win32.cpp); who picks one is the caller's. */
#include "installer/palm_users.h"

#include <string.h>

#include "platform/host.h"

// Asks the source for the user's folder. 0 when every call answered in full and the folder
// is absolute: an empty or relative one would put the files wherever the setup happens to
// run, or at the root of its drive.
static int FindUserFolder(const PalmUserSource *source, int index, char *directory, int dirSize)
{
    char name[PALM_USER_NAME_SIZE] = { 0 };
    if (source->name(index, name, sizeof name) != 0 || name[0] == '\0')
        return -1;
    if (source->directory(name, directory, dirSize) != 0)
        return -1;
    return HostIsAbsolutePath(directory) ? 0 : -1;
}

// The users a choice offers, taken once per choice: the source, and the library's index of
// each row of the list.
static const PalmUserSource *g_userSource;
static int g_offeredIndex[PALM_USERS_LIMIT];
static int g_usersOffered;

int CountPalmUsers(const PalmUserSource *source)
{
    int reported = source->count();
    int asked = reported < PALM_USERS_LIMIT ? reported : PALM_USERS_LIMIT;
    int users = 0;
    char name[PALM_USER_NAME_SIZE];
    for (int index = 0; index < asked; ++index)
        if (source->name(index, name, sizeof name) == 0)
            g_offeredIndex[users++] = index;
    return users == 0 && asked > 0 ? -1 : users;
}

static int UsersOffered(void)
{
    return g_usersOffered;
}

static int OfferedName(int row, char *name, int nameSize)
{
    return g_userSource->name(g_offeredIndex[row], name, nameSize);
}

int ChoosePalmUser(const PalmUserSource *source, PickUserCall pick, void *context, char *directory, int dirSize)
{
    g_userSource = source;
    g_usersOffered = CountPalmUsers(source);
    if (g_usersOffered <= 0)
        return g_usersOffered < 0 ? -3 : -1;
    const UserNames names = { UsersOffered, OfferedName };
    int row = pick(context, &names);
    if (row < 0 || row >= g_usersOffered)
        return -1;
    int index = g_offeredIndex[row];
    if (FindUserFolder(source, index, directory, dirSize) != 0) {
        memset(directory, 0, dirSize);
        return -2;
    }
    return index;
}
