/* palm_desktop_fake.cpp: a Palm Desktop whose users the test lists. */
#include <string.h>

#include "installer/palm_users.h"
#include "tests/fakes/fakes.h"

FakePalmDesktop g_fakePalmDesktop;

void ResetFakePalmDesktop()
{
    g_fakePalmDesktop = FakePalmDesktop();
}

// Copies `from` into `to` (size bytes) when it fits whole and the call succeeds; clears
// `to` and returns -1 otherwise, as palm_desktop_win32.cpp does.
static int Answer(bool fails, const std::string &from, char *to, int size)
{
    memset(to, 0, size);
    if (fails || from.size() >= (size_t)size)
        return -1;
    memcpy(to, from.c_str(), from.size() + 1);
    return 0;
}

static int FakeCount(void)
{
    return (int)g_fakePalmDesktop.users.size();
}

static int FakeName(int index, char *name, int nameSize)
{
    const FakePalmUser &user = g_fakePalmDesktop.users.at(index);
    return Answer(user.nameFails, user.name, name, nameSize);
}

static int FakeDirectory(const char *name, char *dir, int dirSize)
{
    g_fakePalmDesktop.directoryQueries.push_back(name);
    for (const FakePalmUser &user : g_fakePalmDesktop.users)
        if (user.name == name)
            return Answer(user.directoryFails, user.directory, dir, dirSize);
    memset(dir, 0, dirSize);
    return -1;
}

int LocatePalmDesktop(PalmUserSource *source)
{
    if (g_fakePalmDesktop.locateResult != 0)
        return g_fakePalmDesktop.locateResult;
    source->count = FakeCount;
    source->name = FakeName;
    source->directory = FakeDirectory;
    return 0;
}
