/* dialogs_fake.cpp: dialogs that answer from the test's script and record what they showed. */
#include <string.h>

#include "tests/fakes/fakes.h"
#include "ui/dialogs.h"

FakeDialogs g_fakeDialogs;

void ResetFakeDialogs()
{
    g_fakeDialogs = FakeDialogs();
}

int ShowMessageDialog(const char *text, int mode)
{
    // Recorded before an answer is taken, so a dialog shown with the queue used up still counts.
    g_fakeDialogs.shown.push_back({ text, mode, g_fakeDialogs.progressOpen });
    if (g_fakeDialogs.messageAnswers.empty())
        return 0;
    int answer = g_fakeDialogs.messageAnswers.front();
    g_fakeDialogs.messageAnswers.pop_front();
    return answer;
}

int ChooseFiles(FileList *files, int count)
{
    g_fakeDialogs.chooseCounts.push_back(count);
    if (g_fakeDialogs.chooseResult != 0)
        return g_fakeDialogs.chooseResult;
    // Picks at or past count are skipped: with count 2, picks 0 and 2 mark entry 0 alone.
    for (int index : g_fakeDialogs.picks)
        if (index < count)
            files->entries[index].selected = 1;
    return 0;
}

int ShowBuilderDialog(const char *text, BuilderPress press)
{
    // The action is kept, not called; a test presses the button by calling it.
    g_fakeDialogs.builderPress = press;
    return ShowMessageDialog(text, MODE_BUILDER);
}

int RunUsersDialog(const UserNames *users)
{
    ++g_fakeDialogs.usersDialogRuns;
    g_fakeDialogs.usersListed = users->count();
    g_fakeDialogs.usersRows.clear();
    for (int i = 0; i < g_fakeDialogs.usersListed; ++i) {
        char name[USER_NAME_SIZE];
        users->name(i, name, sizeof name);
        g_fakeDialogs.usersRows.push_back(name);
    }
    return g_fakeDialogs.userAnswer;
}

int AskFileName(WindowRef, int save, char *path)
{
    strcpy(path, save ? "setup.exe" : "");
    g_fakeDialogs.fileInitialNames.push_back(path);
    g_fakeDialogs.fileSaveFlags.push_back(save);
    if (g_fakeDialogs.fileAnswers.empty())
        return 0;
    FakeFileAnswer answer = g_fakeDialogs.fileAnswers.front();
    g_fakeDialogs.fileAnswers.pop_front();
    // The real dialog fails a name that does not fit its 260 bytes rather than cut it.
    if (!answer.confirmed || answer.path.size() >= 260)
        return 0;
    strcpy(path, answer.path.c_str());
    return 1;
}

void ShowMessageBox(WindowRef, const char *text, int)
{
    g_fakeDialogs.messageBoxes.push_back(text);
}

void ShowCopyProgress(const char *name, int done, int total)
{
    g_fakeDialogs.progress.push_back({ name, done, total });
    g_fakeDialogs.progressOpen = true;
}

void CloseCopyProgress(void)
{
    ++g_fakeDialogs.progressCloses;
    g_fakeDialogs.progressOpen = false;
}

void HandlePendingMessages(void)
{
    ++g_fakeDialogs.messagePumps;
}

void UseBranding(const char *notice, const char *web, const unsigned char *banner)
{
    // web is read only beside a notice, and must then not be null.
    if (notice) {
        g_fakeDialogs.brandedLines = true;
        g_fakeDialogs.brandNotice = notice;
        g_fakeDialogs.brandWeb = web;
    }
    // The explicit size keeps zero bytes among the pixels.
    if (banner)
        g_fakeDialogs.brandBanner.assign((const char *)banner, BANNER_PIXELS_SIZE);
}

void UseTitle(const char *title)
{
    g_fakeDialogs.title = title;
}

int ShowFakeDialogText(void *, const char *text, int mode)
{
    return ShowMessageDialog(text, mode);
}

int PickFakeDialogUser(void *, const UserNames *users)
{
    return RunUsersDialog(users);
}
