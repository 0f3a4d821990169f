/* main_win32.cpp: the Windows entry. Keeps the instance for the dialog templates, takes
   the command-line tail and returns RunProgram's exit code; the decisions are elsewhere. */
#include <windows.h>

#include "startup/run_mode.h"
#include "ui/dialog_furniture_win32.h"

HINSTANCE g_instance;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_instance = instance;
    // The tail is cut from the full command line by the program's own rule, not the runtime's.
    return RunProgram(CommandLineTail(GetCommandLineA()));
}
