/* palm_users.cpp: the choice of a Palm Desktop user. Where the users come from is the
   PalmUserSource's business (palm_desktop_win32.cpp); the list itself is a dialog's. */
#include "installer/palm_users.h"

#include "ui/dialogs.h"

int ChoosePalmUser(const PalmUserSource *source, char *directory, int dirSize)
{
    if (source->count() <= 0)
        return -1;
    int index = RunUsersDialog(source);
    if (index < 0)
        return -1;
    char name[PALM_USER_NAME_SIZE] = { 0 };
    source->name(index, name, sizeof name);
    source->directory(name, directory, dirSize);
    return index;
}
