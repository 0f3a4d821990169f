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

int CountPalmUsers(const PalmUserSource *source)
{
    int reported = source->count();
    int users = 0;
    char name[PALM_USER_NAME_SIZE];
    while (users < reported && users < PALM_USERS_LIMIT && source->name(users, name, sizeof name) != -1)
        ++users;
    return users;
}

// How many users the open users dialog lists: CountPalmUsers' answer, taken once per choice.
static int g_usersOffered;

static int UsersOffered(void)
{
    return g_usersOffered;
}

int ChoosePalmUser(const PalmUserSource *source, PickUserCall pick, char *directory, int dirSize)
{
    g_usersOffered = CountPalmUsers(source);
    if (g_usersOffered <= 0)
        return -1;
    const UserNames names = { UsersOffered, source->name };
    int index = pick(&names);
    if (index < 0)
        return -1;
    if (FindUserFolder(source, index, directory, dirSize) != 0) {
        memset(directory, 0, dirSize);
        return -2;
    }
    return index;
}
