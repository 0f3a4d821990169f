/* dialogs.h: what the portable code asks of the user. The *_win32.cpp files in ui/ show
   the real dialogs; tests/fakes/dialogs_fake.cpp answers from a script. Every dialog is
   modal; the calls return when the user has answered. */
#ifndef PACKWRIGHT_DIALOGS_H
#define PACKWRIGHT_DIALOGS_H

#include "payload/setup_format.h"

// A window handle as the portable code passes it on; null means no owner.
typedef void *WindowRef;

enum MessageDialogMode {
    MODE_LICENSE = 1,  // "&Agree" / "E&xit"; equals REC_LICENSE
    MODE_NOTICE = 2,   // a lone centred "OK"; equals REC_INFORMATION
    MODE_BUILDER = 5   // "&Done" and "&New Setup" / "&Add File"
};

// Shows `text` (kept by pointer; shown again after each builder press) in IDD_MESSAGE.
// 0 when closed with button 1, 1 with button 2, Escape or the close box.
int ShowMessageDialog(const char *text, int mode);

// What the builder dialog's button 3 does: 1 when a setup now exists to add files to (the
// button then reads "&Add File"), 0 otherwise.
typedef int (*BuilderPress)(WindowRef dialog);

// ShowMessageDialog in MODE_BUILDER, with `press` called for each press of button 3.
int ShowBuilderDialog(const char *text, BuilderPress press);

// Lists entries 0..count-1 and sets `selected` on the picked ones.
// 0 when closed with OK (something picked), 1 when cancelled.
int ChooseFiles(FileList *files, int count);

enum { USER_NAME_SIZE = 50 };

// The users a users dialog lists: how many there are, and the name of each (into a buffer of
// nameSize bytes, NUL-terminated; 0, or -1 or -2 with the buffer empty).
struct UserNames {
    int (*count)(void);
    int (*name)(int index, char *name, int nameSize);
};

// Lists `users`. The chosen index, or -1 when cancelled.
int RunUsersDialog(const UserNames *users);

// The save dialog (save != 0, offering "setup.exe") or the open dialog for Palm files,
// owned by `owner`. Writes the chosen full path into path (260 bytes). 1 when a name was
// confirmed, 0 when cancelled or failed.
int AskFileName(WindowRef owner, int save, char *path);

// From now on every message and file-choice dialog shows the setup author's lines in place
// of the program's own when `notice` is not null (`notice` for control 1007, `web` for
// 1008), and the author's banner when `banner` is not null (BANNER_PIXELS_SIZE bytes, laid
// out as in a REC_BRANDING record). All of it is copied.
void UseBranding(const char *notice, const char *web, const unsigned char *banner);

// From now on every window and message box is captioned `title` (copied) in place of
// "Packwright" ("Users" and "Packwright - Select files to be installed." included).
void UseTitle(const char *title);

// The caption of the program's windows: the title UseTitle gave, else "Packwright".
const char *WindowCaption(void);

// Message box captioned WindowCaption() with an OK button; error icon when `error` is set.
void ShowMessageBox(WindowRef owner, const char *text, int error);

// The window of a long extraction, captioned as UseTitle says and centred as the dialogs are:
// made and shown on the first call, brought up to date on each, with `name`, the file being
// written, and a bar of `done` out of `total` (bytes, or the same share of fewer units when
// the bytes do not fit an int). It has no buttons and takes no input.
void ShowCopyProgress(const char *name, int done, int total);

// Closes the extraction's window, when it is shown.
void CloseCopyProgress(void);

// Handles the messages waiting for the program's windows, so that the extraction's window
// keeps answering while the copy holds the program's one thread.
void HandlePendingMessages(void);

#endif
