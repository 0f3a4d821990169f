/* file_dialog_win32.cpp: the builder's save and open dialogs and the message box, the
   Win32 side of AskFileName and ShowMessageBox. What the names are used for is
   builder_button.cpp's. */
#include <string.h>
#include <windows.h>

#include "ui/dialogs.h"

static const char COMMON_DIALOG_LIBRARY[] = "\\comdlg32.dll";

// One row per dialog. The "All" labels differ ("All File" to save, "All Files" to open).
struct FileDialogRow {
    const char *initialName;
    const char *filter;
    const char *title;  // null: the system's own
    DWORD flags;
    const char *function;  // in the common dialogs' library
};

typedef BOOL(WINAPI *FileDialogCall)(LPOPENFILENAMEA dialog);

static const FileDialogRow openRow = {
    "", "Palm Files (*.prc;*.pdb;*.pqa)\0*.prc;*.pdb;*.pqa\0All Files (*.*)\0*.*\0", NULL,
    OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, "GetOpenFileNameA"
};
static const FileDialogRow saveRow = {
    "setup.exe", "exe file (*.exe)\0*.exe\0All File (*.*)\0*.*\0",
    "Name of New Self Extracting Executable",
    OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, "GetSaveFileNameA"
};

// The common dialogs' library is loaded when a file dialog first opens, by its full path in
// the system folder. Linked at start it would bring a dozen libraries of its own (the shell's
// among them) into every run, and under Wine that is a sixth of the time to the first
// window. Null when the library or the function cannot be had.
static FileDialogCall CommonDialog(const char *function)
{
    static HMODULE library;
    if (!library) {
        char path[MAX_PATH];
        UINT length = GetSystemDirectoryA(path, MAX_PATH);
        if (length == 0 || length + sizeof COMMON_DIALOG_LIBRARY > MAX_PATH)
            return NULL;
        lstrcatA(path, COMMON_DIALOG_LIBRARY);
        library = LoadLibraryA(path);
        if (!library)
            return NULL;
    }
    return (FileDialogCall)(void *)GetProcAddress(library, function);
}

// `path` (MAX_PATH bytes) holds the initial name while the dialog is open and the chosen
// full path after it. No default extension: a name typed bare stays bare. The current
// folder stays where the program started: left to follow the dialogs, it would hold a
// folder the user browsed through, and be searched for what the program loads later.
int AskFileName(WindowRef owner, int save, char *path)
{
    const FileDialogRow *row = save ? &saveRow : &openRow;
    // A dialog that cannot be made counts as cancelled.
    FileDialogCall run = CommonDialog(row->function);
    if (!run)
        return 0;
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
    return run(&dialog) ? 1 : 0;
}

void ShowMessageBox(WindowRef owner, const char *text, int error)
{
    MessageBoxA((HWND)owner, text, WindowCaption(), MB_OK | (error ? MB_ICONERROR : 0));
}
