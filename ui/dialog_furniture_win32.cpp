/* dialog_furniture_win32.cpp: placement and the footer font shared by the message and
   file-choice dialogs. The arithmetic lives in placement.cpp; g_instance is WinMain's. */
#include "ui/dialog_furniture_win32.h"

#include "ui/placement.h"

// Moves `window` so that it is centred against the work area's right and bottom edges;
// the work area's left and top are left out, as placement.h states.
void CentreInWorkArea(HWND window)
{
    RECT outer, area;
    GetWindowRect(window, &outer);
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
        area.right = GetSystemMetrics(SM_CXSCREEN);
        area.bottom = GetSystemMetrics(SM_CYSCREEN);
    }
    int x, y;
    CentredOrigin(outer.right - outer.left, outer.bottom - outer.top, area.right, area.bottom,
                  &x, &y);
    SetWindowPos(window, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Moves `button` of `dialog` to the middle, lifted by its own height.
void CentreOkButton(HWND dialog, HWND button)
{
    RECT dialogOuter, buttonOuter;
    GetWindowRect(dialog, &dialogOuter);
    GetWindowRect(button, &buttonOuter);
    const PlacementRect dialogRect = { dialogOuter.left, dialogOuter.top, dialogOuter.right,
                                       dialogOuter.bottom };
    const PlacementRect buttonRect = { buttonOuter.left, buttonOuter.top, buttonOuter.right,
                                       buttonOuter.bottom };
    int x, y;
    CentredButtonOrigin(&dialogRect, &buttonRect, &x, &y);
    SetWindowPos(button, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// An 11-pixel variable-pitch Swiss font. The caller deletes it with DeleteObject.
HFONT CreateFooterFont(void)
{
    // A positive height asks for an 11-pixel cell; the empty face lets the system pick.
    return CreateFontA(11, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       VARIABLE_PITCH | FF_SWISS, "");
}
