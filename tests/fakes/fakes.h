/* fakes.h: the scripted stand-ins for the dialogs, Palm Desktop and the host that the
   unit tests link in place of the Windows side. Reset them at the start of each test. */
#ifndef PACKWRIGHT_TEST_FAKES_H
#define PACKWRIGHT_TEST_FAKES_H

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct FakeMessageDialog {
    std::string text;
    int mode;
    bool withProgress;  // the extraction's window was open beside it
};

// One ShowCopyProgress call.
struct FakeProgress {
    std::string name;
    int done;
    int total;
};

struct FakeFileAnswer {
    int confirmed;      // AskFileName's result
    std::string path;   // written to the buffer when confirmed
};

struct FakeDialogs {
    std::vector<FakeMessageDialog> shown;     // every ShowMessageDialog, in order
    std::deque<int> messageAnswers;           // results to give; 0 once used up
    int (*builderPress)(void *) = nullptr;    // the button 3 action ShowBuilderDialog got
    std::vector<int> picks;                   // indices ChooseFiles marks selected
    int chooseResult = 0;                     // 0 OK, 1 cancel
    std::vector<int> chooseCounts;            // the count each ChooseFiles call got
    int userAnswer = 0;                       // RunUsersDialog's result
    int usersDialogRuns = 0;
    int usersListed = -1;                     // the count the last users dialog was given
    std::vector<std::string> usersRows;       // the names it listed, "" for one not given
    std::deque<FakeFileAnswer> fileAnswers;   // AskFileName answers; cancel once used up
    std::vector<std::string> fileInitialNames;  // buffer content when each dialog opened
    std::vector<int> fileSaveFlags;
    std::vector<std::string> messageBoxes;
    std::vector<FakeProgress> progress;       // every ShowCopyProgress, in order
    bool progressOpen = false;                // shown and not closed since
    int progressCloses = 0;
    int messagePumps = 0;                     // HandlePendingMessages calls
    bool brandedLines = false;                // UseBranding gave lines
    std::string brandNotice, brandWeb;
    std::string brandBanner;                  // the banner's pixels; empty without
    std::string title;                        // what UseTitle gave; empty without
};
extern FakeDialogs g_fakeDialogs;
void ResetFakeDialogs();

// The fake ShowMessageDialog and RunUsersDialog as the installer's steps call their
// answerers, the context unused.
struct UserNames;
int ShowFakeDialogText(void *context, const char *text, int mode);
int PickFakeDialogUser(void *context, const UserNames *users);

// A user as the library would report it. A name or directory too long for the caller's
// buffer is refused, as the real source refuses a cut answer.
struct FakePalmUser {
    std::string name;
    std::string directory;
    bool nameFails = false;       // the name call reports a failure
    bool directoryFails = false;  // the directory call reports a failure
};

struct FakePalmDesktop {
    int locateResult = 0;               // LocatePalmDesktop's result
    std::optional<int> reportedCount;   // the count the library reports, when not the users'
    std::vector<FakePalmUser> users;
    std::vector<std::string> directoryQueries;  // names passed to the directory call
    int nameCalls = 0;                          // calls of the name call
};
extern FakePalmDesktop g_fakePalmDesktop;
void ResetFakePalmDesktop();

// Native host only: the path HostOwnPath reports (and HostOpenOwnFile opens), and failure
// of the n-th host call from now (1 = the next one; 0 = none) and, when `persist`, of every
// call after it too, as on a full or failing disk. g_fakeHostFailures counts the failures
// made since, so a sweep knows when its n has passed the last call.
extern std::string g_fakeOwnPath;
extern int g_fakeHostFailures;
void FakeHostFailCall(int n, bool persist = false);

// Native host only: every host call that can fail (a HOST_CALL row of host_calls.h) counts
// towards the n-th and returns its row's failure when it is the one; a HOST_ANSWER passes
// through uncounted. FakeHostCallFails is that count, for the fake's own wrappers: true when
// the call `name` is to fail. g_fakeHostCallsFailed gathers the names of the calls failed,
// until a test clears it.
bool FakeHostCallFails(const char *name);
extern std::set<std::string> g_fakeHostCallsFailed;

// Native host only: when set, called with every path that a host call is about to create,
// change, move, remove or make (HostOpenUpdate, HostCreateNew, HostReplaceFile's both,
// HostRemoveFile, HostMakeFolder), so that a test can tell where anything was written.
extern void (*g_fakeHostWriteWatcher)(const char *path);

// Native host only: when not 0, each HostTicks call moves a fake clock on by this many
// milliseconds, so that a copy seems to take as long as a test needs.
extern unsigned g_fakeTickStep;

#endif
