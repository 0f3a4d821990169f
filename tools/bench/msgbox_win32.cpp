/* msgbox_win32.cpp: the smallest Windows program that shows a window: one message box, no
   resources, built with the product's compiler and flags. tools/bench.py times its start as
   the floor against which the program's own time to its first dialog is judged. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    MessageBoxA(NULL, "Ready.", "Packwright bench", MB_OK);
    return 0;
}
