/* file_dialog_win32.cpp: the builder's save and open dialogs and the message box, the
   Win32 side of AskFileName and ShowMessageBox. What the names are used for is
   builder_button.cpp's. */
#include <string.h>
#include <windows.h>

#include "ui/dialogs.h"

// One row per dialog. The "All" labels differ ("All File" to save, "All Files" to open).
struct FileDialogRow {
    const char *initialName;
    const char *filter;
    const char *title;  // null: the system's own
    DWORD flags;
    BOOL(WINAPI *run)(LPOPENFILENAMEA dialog);
};

static const FileDialogRow openRow = {
    "", "Palm Files (*.prc;*.pdb;*.pqa)\0*.prc;*.pdb;*.pqa\0All Files (*.*)\0*.*\0", NULL,
    OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, GetOpenFileNameA
};
static const FileDialogRow saveRow = {
    "setup.exe", "exe file (*.exe)\0*.exe\0All File (*.*)\0*.*\0",
    "Name of New Self Extracting Executable",
    OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, GetSaveFileNameA
};

// `path` (MAX_PATH bytes) holds the initial name while the dialog is open and the chosen
// full path after it. No default extension: a name typed bare stays bare. The current
// folder stays where the program started: left to follow the dialogs, it would hold a
// folder the user browsed through, and be searched for what the program loads later.
int AskFileName(WindowRef owner, int save, char *path)
{
    const FileDialogRow *row = save ? &saveRow : &openRow;
    lstrcpyA(path, row->initialName);
    OPENFILENAMEA dialog;
    memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = (HWND)owner;
    dialog.lpstrFilter = row->filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = row->title;
    dialog.Flags = row->flags;
    return row->run(&dialog) ? 1 : 0;
}

void ShowMessageBox(WindowRef owner, const char *text, int error)
{
    MessageBoxA((HWND)owner, text, "Packwright", MB_OK | (error ? MB_ICONERROR : 0));
}
