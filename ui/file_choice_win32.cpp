/* file_choice_win32.cpp: IDD_CHOSE, where the installer's user picks the setup's files.
   Writes the picks into the FileList's `selected` flags; the installer reads them. */
#include <string.h>

#include "resources/resource_ids.h"
#include "text/shown_text.h"
#include "ui/dialog_furniture_win32.h"
#include "ui/dialogs.h"

// Handed over through DialogBoxParam and kept with the dialog for the OK press.
struct FileChoice {
    FileList *files;
    int count;
    HFONT footerFont;
};

// Room for more indices than the at most MAX_FILE_ENTRIES items the list can hold.
enum { SELECTED_INDEX_ROOM = 200 };

// Sets `selected` = 1 in the entries whose items are picked in `list`; the others keep
// their flag. The number of picked items, 0 when none.
static int MarkSelectedFiles(HWND list, FileList *files)
{
    int picked = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (picked <= 0)
        return 0;
    int indices[SELECTED_INDEX_ROOM];
    int fetched = (int)SendMessageA(list, LB_GETSELITEMS, SELECTED_INDEX_ROOM, (LPARAM)indices);
    for (int i = 0; i < fetched; i++)
        files->entries[indices[i]].selected = 1;
    return picked;
}

static INT_PTR OnChoiceInit(HWND dialog, FileChoice *choice)
{
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)choice);
    ShowWindow(dialog, SW_HIDE);
    choice->footerFont = DressDialog(dialog);
    // The list is unsorted, so item i stays entry i of the FileList. A name is shown with
    // its control codes as '?'; the entry keeps the name the file is installed under.
    for (int i = 0; i < choice->count; i++) {
        char shown[FILE_ENTRY_NAME_SIZE];
        lstrcpynA(shown, choice->files->entries[i].name, sizeof shown);
        MaskControlCharacters(shown, strlen(shown));
        SendDlgItemMessageA(dialog, IDC_FILE_LIST, LB_ADDSTRING, 0, (LPARAM)shown);
    }
    CentreInWorkArea(dialog);
    ShowWindow(dialog, SW_SHOW);
    return TRUE;
}

static void CloseFileChoice(HWND dialog, FileChoice *choice, int result)
{
    SetDialogResult(result);
    EndDialog(dialog, result);
    DeleteObject(choice->footerFont);
    choice->footerFont = NULL;
}

// OK with nothing picked keeps the dialog open; with an empty list only Cancel ends it.
static void OnChoiceOk(HWND dialog, FileChoice *choice)
{
    SetDialogResult(0);
    if (MarkSelectedFiles(GetDlgItem(dialog, IDC_FILE_LIST), choice->files) == 0) {
        MessageBoxA(dialog, "No files selected to Install", WindowCaption(), MB_OK);
        return;
    }
    CloseFileChoice(dialog, choice, 0);
}

// Told apart by control id alone: a double click in the list confirms nothing.
static INT_PTR OnChoiceCommand(HWND dialog, int id)
{
    FileChoice *choice = (FileChoice *)GetWindowLongPtrA(dialog, DWLP_USER);
    switch (id) {
    case IDC_BUTTON_OK:     OnChoiceOk(dialog, choice); return TRUE;
    case IDC_BUTTON_CANCEL: CloseFileChoice(dialog, choice, 1); return TRUE;
    }
    return FALSE;
}

static INT_PTR CALLBACK FileChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return OnChoiceInit(dialog, (FileChoice *)lParam);
    case WM_COMMAND:    return OnChoiceCommand(dialog, LOWORD(wParam));
    }
    return FALSE;
}

// Lists entries 0..count-1 of `files` and marks the picked ones. 0 for OK, 1 for Cancel,
// Escape or the close box, kept in the shared result value. A dialog that cannot be made
// counts as cancelled.
int ChooseFiles(FileList *files, int count)
{
    FileChoice choice = { files, count, NULL };
    if (DialogBoxParamA(g_instance, MAKEINTRESOURCEA(IDD_CHOSE), NULL, FileChoiceProc,
                        (LPARAM)&choice) == -1)
        SetDialogResult(1);
    return DialogResult();
}
