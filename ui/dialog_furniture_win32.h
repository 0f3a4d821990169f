/* dialog_furniture_win32.h: what the program's dialogs share on the Windows side:
   the instance that holds the templates, placement, and the footer font. */
#ifndef PACKWRIGHT_DIALOG_FURNITURE_WIN32_H
#define PACKWRIGHT_DIALOG_FURNITURE_WIN32_H

#include <windows.h>

// Instance whose resources hold the dialog templates; set once by WinMain.
extern HINSTANCE g_instance;

// Moves the window so that it is centred against the work area's right and bottom edges.
void CentreInWorkArea(HWND window);

// Moves the notice dialog's lone OK button to the middle, just above where it stood.
void CentreOkButton(HWND dialog, HWND button);

// The 11-pixel Swiss font of the maker's notice line. The caller deletes it.
HFONT CreateFooterFont(void);

// How the last message or file-choice dialog was closed: 0 OK, 1 cancel; 0 before any.
// message_dialog_win32.cpp keeps the value; both dialogs store into it.
void SetDialogResult(int result);
int DialogResult(void);

#endif
