/* dialog_furniture_win32.cpp: placement, the footer font and the author's banner and lines
   shared by the message and file-choice dialogs. The arithmetic lives in placement.cpp;
   g_instance is WinMain's; what a branding record holds is payload/branding's. */
#include "ui/dialog_furniture_win32.h"

#include "payload/setup_format.h"
#include "resources/resource_ids.h"
#include "ui/dialogs.h"
#include "ui/placement.h"

// The author's lines and banner, set once by UseBranding.
static int g_brandedLines;
static char g_brandNotice[BRANDING_LINE_SIZE];
static char g_brandWeb[BRANDING_LINE_SIZE];
static HBITMAP g_brandBanner;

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
static HFONT CreateFooterFont(void)
{
    // A positive height asks for an 11-pixel cell; the empty face lets the system pick.
    return CreateFontA(11, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       VARIABLE_PITCH | FF_SWISS, "");
}

void UseBranding(const char *notice, const char *web, const unsigned char *banner)
{
    if (notice) {
        lstrcpynA(g_brandNotice, notice, sizeof g_brandNotice);
        lstrcpynA(g_brandWeb, web, sizeof g_brandWeb);
        g_brandedLines = 1;
    }
    if (banner) {
        // The record's pixels are a 24-bit bitmap's, bottom row first: no colour table.
        static const BITMAPINFOHEADER format = { sizeof(BITMAPINFOHEADER), BANNER_WIDTH, BANNER_HEIGHT,
                                                 1, 24, BI_RGB, 0, 0, 0, 0, 0 };
        HDC screen = GetDC(NULL);
        g_brandBanner = CreateDIBitmap(screen, &format, CBM_INIT, banner, (const BITMAPINFO *)&format,
                                       DIB_RGB_COLORS);
        ReleaseDC(NULL, screen);
    }
}

HFONT DressDialog(HWND dialog)
{
    HFONT font = CreateFooterFont();
    SendDlgItemMessageA(dialog, IDC_NOTICE_LINE, WM_SETFONT, (WPARAM)font, TRUE);
    if (g_brandedLines) {
        SetDlgItemTextA(dialog, IDC_NOTICE_LINE, g_brandNotice);
        SetDlgItemTextA(dialog, IDC_UPDATES_LINE, g_brandWeb);
    }
    // One bitmap for every dialog: a static never deletes the image it is given.
    if (g_brandBanner)
        SendDlgItemMessageA(dialog, IDC_BANNER, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)g_brandBanner);
    return font;
}
