/* message_dialog_win32.cpp: IDD_MESSAGE, the one dialog for licences, notices, reports and
   the builder's log. Keeps the result value the file choice shares; what button 3 does is
   the caller's (the builder passes builder_button.cpp's). */
#include "resources/resource_ids.h"
#include "ui/dialog_furniture_win32.h"
#include "ui/dialogs.h"

// Set before the dialog opens and read by its procedure; the text is the caller's, shown
// again after each builder press because the log behind it may have grown.
struct MessageDialogState {
    const char *text;
    int mode;
    HBRUSH whiteBrush;
    HFONT footerFont;
    BuilderPress press;   // button 3's action in MODE_BUILDER
};

static MessageDialogState g_messageDialog;
static int g_dialogResult;

void SetDialogResult(int result)
{
    g_dialogResult = result;
}

int DialogResult(void)
{
    return g_dialogResult;
}

int ShowBuilderDialog(const char *text, BuilderPress press)
{
    g_messageDialog.press = press;
    return ShowMessageDialog(text, MODE_BUILDER);
}

// Labels of buttons 1 to 3 for a mode; a null label hides buttons 2 and 3.
struct ButtonLayout {
    int mode;
    const char *ok;
    const char *cancel;
    const char *builder;
};

static const ButtonLayout buttonLayouts[] = {
    { MODE_LICENSE, "&Agree", "E&xit", NULL },
    { MODE_NOTICE, "OK", NULL, NULL },
    { MODE_BUILDER, "&Done", NULL, "&New Setup" },
};
static const ButtonLayout otherLayout = { 0, "OK", "Cancel", NULL };

static const ButtonLayout *LayoutForMode(int mode)
{
    for (const ButtonLayout &layout : buttonLayouts)
        if (layout.mode == mode)
            return &layout;
    return &otherLayout;
}

// Shows button `id` labelled `label`, or hides it when there is no label.
static void ShowButton(HWND dialog, int id, const char *label)
{
    HWND button = GetDlgItem(dialog, id);
    if (!label) {
        ShowWindow(button, SW_HIDE);
        return;
    }
    SetWindowTextA(button, label);
    ShowWindow(button, SW_SHOW);
}

static void ArrangeButtons(HWND dialog, int mode)
{
    const ButtonLayout *layout = LayoutForMode(mode);
    ShowButton(dialog, IDC_BUTTON_CANCEL, layout->cancel);
    ShowButton(dialog, IDC_BUTTON_BUILDER, layout->builder);
    // Centred only once the others are hidden, then labelled, as the notice expects.
    if (mode == MODE_NOTICE)
        CentreOkButton(dialog, GetDlgItem(dialog, IDC_BUTTON_OK));
    SetDlgItemTextA(dialog, IDC_BUTTON_OK, layout->ok);
}

static INT_PTR OnMessageInit(HWND dialog)
{
    // Hidden while it is rearranged and moved, so that nothing flickers at the template's place.
    ShowWindow(dialog, SW_HIDE);
    g_messageDialog.footerFont = DressDialog(dialog);
    ArrangeButtons(dialog, g_messageDialog.mode);
    CentreInWorkArea(dialog);
    SetDlgItemTextA(dialog, IDC_MESSAGE_TEXT, g_messageDialog.text);
    g_dialogResult = 0;
    ShowWindow(dialog, SW_SHOW);
    // TRUE leaves the focus to the system: the first tab stop, button 1.
    return TRUE;
}

// A read-only edit control asks as a static; only the text area is made white.
static INT_PTR OnMessageColour(HDC context, HWND control)
{
    if (GetDlgCtrlID(control) != IDC_MESSAGE_TEXT)
        return FALSE;
    SetBkMode(context, OPAQUE);
    return (INT_PTR)g_messageDialog.whiteBrush;
}

static void CloseMessageDialog(HWND dialog, int result)
{
    g_dialogResult = result;
    EndDialog(dialog, result);
    DeleteObject(g_messageDialog.footerFont);
    g_messageDialog.footerFont = NULL;
}

static void OnBuilderPress(HWND dialog)
{
    if (g_messageDialog.press((WindowRef)dialog) == 1)
        SetDlgItemTextA(dialog, IDC_BUTTON_BUILDER, "&Add File");
    SetDlgItemTextA(dialog, IDC_MESSAGE_TEXT, g_messageDialog.text);
}

// Told apart by control id alone; the text area's own notifications fall through.
static INT_PTR OnMessageCommand(HWND dialog, int id)
{
    switch (id) {
    case IDC_BUTTON_OK:      CloseMessageDialog(dialog, 0); return TRUE;
    case IDC_BUTTON_CANCEL:  CloseMessageDialog(dialog, 1); return TRUE;
    case IDC_BUTTON_BUILDER: OnBuilderPress(dialog); return TRUE;
    }
    return FALSE;
}

static INT_PTR CALLBACK MessageDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                          LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:     return OnMessageInit(dialog);
    case WM_CTLCOLORSTATIC: return OnMessageColour((HDC)wParam, (HWND)lParam);
    case WM_COMMAND:        return OnMessageCommand(dialog, LOWORD(wParam));
    }
    return FALSE;
}

// Runs IDD_MESSAGE without an owner. `text` must stay valid until the call returns.
// 0 for button 1, 1 for button 2, Escape or the close box. A dialog that cannot be made
// counts as cancelled: a licence nobody saw is not agreed to.
int ShowMessageDialog(const char *text, int mode)
{
    g_messageDialog.text = text;
    g_messageDialog.mode = mode;
    g_messageDialog.whiteBrush = CreateSolidBrush(RGB(255, 255, 255));
    if (DialogBoxParamA(g_instance, MAKEINTRESOURCEA(IDD_MESSAGE), NULL, MessageDialogProc, 0) == -1)
        g_dialogResult = 1;
    DeleteObject(g_messageDialog.whiteBrush);
    g_messageDialog.whiteBrush = NULL;
    return g_dialogResult;
}
