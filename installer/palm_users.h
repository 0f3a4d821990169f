/* palm_users.h: the Palm Desktop users and their folders, as the installer sees them.
   palm_desktop_win32.cpp fills a PalmUserSource from the install-aide library; tests
   fill it with fakes. palm_users.cpp runs the choice. */
#ifndef PACKWRIGHT_PALM_USERS_H
#define PACKWRIGHT_PALM_USERS_H

#include "ui/dialogs.h"

// The most users ever offered, whatever count the library reports.
enum { PALM_USER_NAME_SIZE = USER_NAME_SIZE, PALM_DIRECTORY_SIZE = 256, PALM_USERS_LIMIT = 1000 };

// The three library calls. Every buffer comes back NUL-terminated within its size.
// `name` and `directory` give 0 when the library answered in full; with the buffer empty,
// -1 when it reported a failure and -2 when its answer did not fit (never a cut answer).
struct PalmUserSource {
    int (*count)(void);
    int (*name)(int index, char *name, int nameSize);
    int (*directory)(const char *name, char *dir, int dirSize);
};

// Finds Palm Desktop through the registry and loads its install-aide library.
// 0 with `source` filled when the library and all three functions were found;
// -1 when the registry key or the library cannot be had; -2 when the folder value is
// unusable (missing, empty, not a string, too long).
int LocatePalmDesktop(PalmUserSource *source);

// The users to offer: of the first PALM_USERS_LIMIT indices below the library's count, those
// whose name the library gives whole; a user whose name it cannot give (the call fails, or
// the name does not fit) is passed over, and the others keep the library's order. The
// number offered; 0 when the library reports no users; -1 when it reports some but gives
// none of their names.
int CountPalmUsers(const PalmUserSource *source);

// Picks one of `users`: the index, or -1 for none. RunUsersDialog asks the user. `context`
// is the caller's, passed on.
typedef int (*PickUserCall)(void *context, const UserNames *users);

// Lets `pick`, with `context`, choose one of the users CountPalmUsers offers (its row i is the i-th of them)
// and fills `directory` (dirSize bytes) with that user's folder. The library's index of
// the user; -1 when there are no users or none was picked; -2, with `directory` empty,
// when the chosen user has no usable folder: a call for that user failed, or the folder is
// empty or not an absolute path; -3 when the library reports users but no name of theirs
// can be read.
int ChoosePalmUser(const PalmUserSource *source, PickUserCall pick, void *context, char *directory, int dirSize);

#endif
