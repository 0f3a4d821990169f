/* users_dialog_win32.cpp: IDD_USERS, the choice of a Palm Desktop user. Shows the names
   the source gives; palm_users.cpp asks for the chosen user's folder. */
#include "resources/resource_ids.h"
#include "ui/dialog_furniture_win32.h"
#include "ui/dialogs.h"

// Not hidden, centred or given a font: the dialog opens at its template's place.
static INT_PTR OnUsersInit(HWND dialog, const UserNames *source)
{
    int users = source->count();
    // A name the library no longer gives whole shows as an empty row, so row i stays user i.
    for (int i = 0; i < users; i++) {
        char name[USER_NAME_SIZE] = "";
        source->name(i, name, USER_NAME_SIZE);
        SendDlgItemMessageA(dialog, IDC_USER_LIST, LB_ADDSTRING, 0, (LPARAM)name);
    }
    SendDlgItemMessageA(dialog, IDC_USER_LIST, LB_SETCURSEL, 0, 0);
    TitleWindow(dialog);
    return TRUE;
}

static void EndWithCurrentUser(HWND dialog)
{
    EndDialog(dialog, SendDlgItemMessageA(dialog, IDC_USER_LIST, LB_GETCURSEL, 0, 0));
}

// A single click only selects; OK or a double click on an item confirms it.
static INT_PTR OnUsersCommand(HWND dialog, int id, int code)
{
    switch (id) {
    case IDC_BUTTON_OK:     EndWithCurrentUser(dialog); return TRUE;
    case IDC_BUTTON_CANCEL: EndDialog(dialog, -1); return TRUE;
    case IDC_USER_LIST:
        if (code != LBN_DBLCLK)
            return FALSE;
        EndWithCurrentUser(dialog);
        return TRUE;
    }
    return FALSE;
}

static INT_PTR CALLBACK UsersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return OnUsersInit(dialog, (const UserNames *)lParam);
    case WM_COMMAND:    return OnUsersCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    }
    return FALSE;
}

// Lists the users of `source`, the first preselected, in a dialog without owner.
// The chosen index, or -1 when cancelled (or when the dialog cannot be made).
int RunUsersDialog(const UserNames *source)
{
    return (int)DialogBoxParamA(g_instance, MAKEINTRESOURCEA(IDD_USERS), NULL, UsersDialogProc,
                                (LPARAM)source);
}
