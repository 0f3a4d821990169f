/* dialog_furniture_win32.h: what the program's dialogs share on the Windows side:
   the instance that holds the templates, placement, the footer font and the author's
   banner and lines. */
#ifndef PACKWRIGHT_DIALOG_FURNITURE_WIN32_H
#define PACKWRIGHT_DIALOG_FURNITURE_WIN32_H

#include <windows.h>

// Instance whose resources hold the dialog templates; set once by WinMain.
extern HINSTANCE g_instance;

// Moves the window so that it is centred against the work area's right and bottom edges.
void CentreInWorkArea(HWND window);

// Moves the notice dialog's lone OK button to the middle, just above where it stood.
void CentreOkButton(HWND dialog, HWND button);

// Sets up what the message and file-choice dialogs share below their templates: the
// small Swiss font of the notice line (11 pixels high at 100 %), which the caller deletes
// when the dialog closes, the setup author's banner and lines when UseBranding gave them,
// and the banner redrawn at the scale the dialog manager gave the dialog.
HFONT DressDialog(HWND dialog);

// Captions `window` with the title UseTitle gave; its template's caption stays without one.
void TitleWindow(HWND window);

// How the last message or file-choice dialog was closed: 0 OK, 1 cancel; 0 before any.
// message_dialog_win32.cpp keeps the value; both dialogs store into it.
void SetDialogResult(int result);
int DialogResult(void);

#endif
