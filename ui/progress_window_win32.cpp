/* progress_window_win32.cpp: IDD_PROGRESS, the window a long extraction shows, and the
   handling of the messages waiting meanwhile. When it shows and how often it changes is
   copy_progress.cpp's. The bar is a plain static, widened as the bytes are written: no
   library beyond the ones the program already links. */
#include "resources/resource_ids.h"
#include "ui/dialog_furniture_win32.h"
#include "ui/dialogs.h"

// Made on the first ShowCopyProgress, destroyed by CloseCopyProgress.
static HWND g_progressWindow;
static SIZE g_fullBar;

// The bar's static is drawn in the selection colour; the rest as the system draws it.
static INT_PTR CALLBACK ProgressProc(HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_CTLCOLORSTATIC && GetDlgCtrlID((HWND)lParam) == IDC_PROGRESS_BAR)
        return (INT_PTR)GetSysColorBrush(COLOR_HIGHLIGHT);
    return FALSE;
}

// Makes the window, centred; the bar's template width is the width of a full bar.
static HWND OpenProgressWindow(void)
{
    HWND window = CreateDialogParamA(g_instance, MAKEINTRESOURCEA(IDD_PROGRESS), NULL, ProgressProc, 0);
    if (!window)
        return NULL;
    RECT bar;
    GetClientRect(GetDlgItem(window, IDC_PROGRESS_BAR), &bar);
    g_fullBar.cx = bar.right;
    g_fullBar.cy = bar.bottom;
    TitleWindow(window);
    CentreInWorkArea(window);
    ShowWindow(window, SW_SHOW);
    return window;
}

void ShowCopyProgress(const char *name, int done, int total)
{
    if (!g_progressWindow && !(g_progressWindow = OpenProgressWindow()))
        return;  // an install goes on without its window rather than not at all
    SetDlgItemTextA(g_progressWindow, IDC_PROGRESS_NAME, name);
    // MulDiv takes the product in 64 bits; a total of 0 gives -1, drawn as an empty bar.
    int width = total > 0 ? MulDiv(g_fullBar.cx, done, total) : 0;
    SetWindowPos(GetDlgItem(g_progressWindow, IDC_PROGRESS_BAR), NULL, 0, 0, width, g_fullBar.cy,
                 SWP_NOMOVE | SWP_NOZORDER);
}

void CloseCopyProgress(void)
{
    if (g_progressWindow)
        DestroyWindow(g_progressWindow);
    g_progressWindow = NULL;
}

// The window takes no input, so the messages are dispatched without dialog keyboard handling.
void HandlePendingMessages(void)
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}
