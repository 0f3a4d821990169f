/* dialog_furniture_win32.cpp: placement, the footer font and the author's banner and lines
   shared by the message and file-choice dialogs, the font and the banner at the dialogs'
   scale. The arithmetic lives in placement.cpp and resample.cpp; g_instance is WinMain's;
   what a branding record holds is payload/branding's. */
#include "ui/dialog_furniture_win32.h"

#include <stdlib.h>

#include "payload/setup_format.h"
#include "resources/resource_ids.h"
#include "ui/dialogs.h"
#include "ui/placement.h"
#include "ui/resample.h"

// The author's lines and banner, set once by UseBranding.
static int g_brandedLines;
static char g_brandNotice[BRANDING_LINE_SIZE];
static char g_brandWeb[BRANDING_LINE_SIZE];
static HBITMAP g_brandBanner;
// The setup's title, set once by UseTitle; empty for none.
static char g_title[TITLE_SIZE];
// The banner shown, the program's or the author's, once redrawn at the dialogs' scale: made
// by the first dialog that needs it and shown by every later one, since the program runs at
// one scale from its start to its end (it declares itself aware of the system's scale only).
static HBITMAP g_scaledBanner;

// Fills `format` for a banner of width x height pixels laid out as a record's: a 24-bit
// bitmap's rows, bottom row first, no colour table.
static void DescribeBanner(BITMAPINFOHEADER *format, int width, int height)
{
    // Filled field by field: a constant header copied in is kept as a data section of its
    // own, which costs the program a file alignment of 512 bytes.
    ZeroMemory(format, sizeof *format);
    format->biSize = sizeof *format;
    format->biWidth = width;
    format->biHeight = height;
    format->biPlanes = 1;
    format->biBitCount = 24;
}

// How far the dialog manager grew a dialog beyond its size at 96 dpi (100 %): `now` against
// `hundred` as a ratio.
struct DialogScale {
    int now;
    int hundred;
};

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

// A variable-pitch Swiss font whose cell is 11 pixels high at 100 %. The caller deletes it
// with DeleteObject.
static HFONT CreateFooterFont(DialogScale scale)
{
    // A positive height asks for the cell's height; the empty face lets the system pick.
    return CreateFontA(ScaledLength(11, scale.now, scale.hundred), 0, 0, 0, FW_DONTCARE, FALSE,
                       FALSE, FALSE, ANSI_CHARSET,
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
        // From now on the author's banner is the one to scale, even after a dialog showed
        // the program's own at scale.
        if (g_scaledBanner)
            DeleteObject(g_scaledBanner);
        g_scaledBanner = NULL;
        BITMAPINFOHEADER format;
        DescribeBanner(&format, BANNER_WIDTH, BANNER_HEIGHT);
        HDC screen = GetDC(NULL);
        g_brandBanner = CreateDIBitmap(screen, &format, CBM_INIT, banner, (const BITMAPINFO *)&format,
                                       DIB_RGB_COLORS);
        ReleaseDC(NULL, screen);
    }
}

void UseTitle(const char *title)
{
    lstrcpynA(g_title, title, sizeof g_title);
}

const char *WindowCaption(void)
{
    return g_title[0] ? g_title : "Packwright";
}

void TitleWindow(HWND window)
{
    if (g_title[0])
        SetWindowTextA(window, g_title);
}

// The average width of a letter of `font`, as the dialog manager measures it for a dialog's
// horizontal unit; 0 when there is no font.
static int LetterWidth(HDC context, HFONT font)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent = { 0, 0 };
    HGDIOBJ previous = SelectObject(context, font);
    if (previous) {
        GetTextExtentPoint32A(context, letters, sizeof letters - 1, &extent);
        SelectObject(context, previous);
    }
    return (extent.cx / 26 + 1) / 2;
}

// The scale of `dialog`: its font's letter width against that of the same font made for
// 96 dpi. Measured, not taken from the dpi alone, because a font does not widen in
// proportion (under Wine at 144 dpi the dialogs are 1.43 times as wide, not 1.5), and the
// banner is to keep its share of the frame the dialog draws around it. 1 to 1 when the
// dialog's font cannot be asked.
static DialogScale MeasureDialogScale(HWND dialog)
{
    DialogScale scale = { 1, 1 };
    HFONT font = (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
    LOGFONTA shape;
    if (!font || !GetObjectA(font, sizeof shape, &shape))
        return scale;
    HDC screen = GetDC(NULL);
    // The dialog manager made the font -points * dpi / 72 pixels high, rounded; the points
    // are found again first, so that at 120 dpi the font at 100 % is 11 pixels, not 10.
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    shape.lfHeight = -MulDiv(MulDiv(-shape.lfHeight, 72, dpi), 96, 72);
    HFONT atHundred = CreateFontIndirectA(&shape);
    scale.now = LetterWidth(screen, font);
    scale.hundred = LetterWidth(screen, atHundred);
    DeleteObject(atHundred);
    ReleaseDC(NULL, screen);
    return scale;
}

// `banner` (BANNER_WIDTH x BANNER_HEIGHT pixels) resampled to `scale`; `banner` itself at
// 100 %, or when the copy cannot be made (no memory), so that a dialog always shows one.
static HBITMAP BannerAtScale(HBITMAP banner, DialogScale scale)
{
    const int width = ScaledLength(BANNER_WIDTH, scale.now, scale.hundred);
    const int height = ScaledLength(BANNER_HEIGHT, scale.now, scale.hundred);
    if (g_scaledBanner || !banner || (width == BANNER_WIDTH && height == BANNER_HEIGHT))
        return g_scaledBanner ? g_scaledBanner : banner;
    BITMAPINFOHEADER format;
    DescribeBanner(&format, BANNER_WIDTH, BANNER_HEIGHT);
    unsigned char *stored = (unsigned char *)malloc(BANNER_PIXELS_SIZE);
    unsigned char *shown = (unsigned char *)malloc((size_t)PixelRowSize(width) * height);
    HDC screen = GetDC(NULL);
    // The program's own banner has a colour table; asked for 24 bits, both come as the
    // record's pixels do, bottom row first.
    if (stored && shown && GetDIBits(screen, banner, 0, BANNER_HEIGHT, stored,
                                     (BITMAPINFO *)&format, DIB_RGB_COLORS) == BANNER_HEIGHT) {
        ResamplePixels(stored, BANNER_WIDTH, BANNER_HEIGHT, shown, width, height);
        DescribeBanner(&format, width, height);
        g_scaledBanner = CreateDIBitmap(screen, &format, CBM_INIT, shown, (const BITMAPINFO *)&format,
                                        DIB_RGB_COLORS);
    }
    ReleaseDC(NULL, screen);
    free(stored);
    free(shown);
    return g_scaledBanner ? g_scaledBanner : banner;
}

HFONT DressDialog(HWND dialog)
{
    const DialogScale scale = MeasureDialogScale(dialog);
    HFONT font = CreateFooterFont(scale);
    SendDlgItemMessageA(dialog, IDC_NOTICE_LINE, WM_SETFONT, (WPARAM)font, TRUE);
    TitleWindow(dialog);
    if (g_brandedLines) {
        SetDlgItemTextA(dialog, IDC_NOTICE_LINE, g_brandNotice);
        SetDlgItemTextA(dialog, IDC_UPDATES_LINE, g_brandWeb);
    }
    // One bitmap for every dialog: a static never deletes the image it is given. The
    // template's static loaded the program's own; it grows to the size of what it is given.
    HBITMAP loaded = (HBITMAP)SendDlgItemMessageA(dialog, IDC_BANNER, STM_GETIMAGE, IMAGE_BITMAP, 0);
    HBITMAP shown = BannerAtScale(g_brandBanner ? g_brandBanner : loaded, scale);
    if (shown != loaded)
        SendDlgItemMessageA(dialog, IDC_BANNER, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)shown);
    return font;
}
