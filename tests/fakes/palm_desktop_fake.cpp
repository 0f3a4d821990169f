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
// `to` and returns -1 for a failure, -2 for an answer that does not fit, as
// palm_desktop_win32.cpp does.
static int Answer(bool fails, const std::string &from, char *to, int size)
{
    memset(to, 0, size);
    if (fails)
        return -1;
    if (from.size() >= (size_t)size)
        return -2;
    memcpy(to, from.c_str(), from.size() + 1);
    return 0;
}

static int FakeCount(void)
{
    return g_fakePalmDesktop.reportedCount.value_or((int)g_fakePalmDesktop.users.size());
}

// An index past the users fails, as the library's does.
static int FakeName(int index, char *name, int nameSize)
{
    ++g_fakePalmDesktop.nameCalls;
    if (index < 0 || index >= (int)g_fakePalmDesktop.users.size())
        return Answer(true, "", name, nameSize);
    const FakePalmUser &user = g_fakePalmDesktop.users[index];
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
