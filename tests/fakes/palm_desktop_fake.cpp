/* palm_desktop_fake.cpp: a Palm Desktop whose users the test lists. */
#include <string.h>

#include "installer/palm_users.h"
#include "tests/fakes/fakes.h"

FakePalmDesktop g_fakePalmDesktop;

void ResetFakePalmDesktop()
{
    g_fakePalmDesktop = FakePalmDesktop();
}

static void CopyCut(const std::string &from, char *to, int size)
{
    strncpy(to, from.c_str(), size - 1);
    to[size - 1] = '\0';
}

static int FakeCount(void)
{
    return (int)g_fakePalmDesktop.users.size();
}

static void FakeName(int index, char *name, int nameSize)
{
    CopyCut(g_fakePalmDesktop.users.at(index).name, name, nameSize);
}

static void FakeDirectory(const char *name, char *dir, int dirSize)
{
    g_fakePalmDesktop.directoryQueries.push_back(name);
    dir[0] = '\0';
    for (const FakePalmUser &user : g_fakePalmDesktop.users)
        if (user.name == name)
            CopyCut(user.directory, dir, dirSize);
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
