/* main_win32.cpp: the Windows entry. Keeps the instance for the dialog templates, takes
   the command-line tail and returns RunProgram's exit code; the decisions are elsewhere.
   Before anything else it keeps libraries loaded later to the system folder. */
#include <windows.h>
#include <stdlib.h>

#include "startup/run_mode.h"
#include "ui/dialog_furniture_win32.h"

HINSTANCE g_instance;

typedef BOOL(WINAPI *SetDefaultDllDirectoriesCall)(DWORD directoryFlags);

// A setup usually runs from a downloads folder, where anyone can leave a DLL named like a
// system one for the dialogs to pick up when they load it on demand. From here on, a library
// named without a path is looked for in the system folder only. Windows before 8 without
// its 2011 update lacks the call; there the current folder at least leaves the search.
// The program's own imports are loaded before this runs; Windows takes those from its list
// of known system DLLs.
static void KeepLibrarySearchToTheSystem(void)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    SetDefaultDllDirectoriesCall setDefault =
        kernel ? (SetDefaultDllDirectoriesCall)(void *)GetProcAddress(kernel, "SetDefaultDllDirectories") : NULL;
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryA("");
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    KeepLibrarySearchToTheSystem();
    g_instance = instance;
    // The tail is cut from the full command line by the program's own rule, not the runtime's.
    return RunProgram(CommandLineTail(GetCommandLineA()));
}

// The program starts here, not in the C runtime's start-up code, which is linked out
// (-nostartfiles): it parses an argument vector, sets up thread-local storage callbacks and
// runtime relocations that this program never uses, and costs several kilobytes of the
// program's fixed length. Nothing here has a static constructor, and msvcrt.dll sets up its
// own heap and streams when it loads. exit() rather than ExitProcess() so that the runtime
// still flushes and closes any stream left open. Windows enters with the stack aligned to
// four bytes only; the attribute realigns it for code that keeps SSE values on it.
extern "C" __attribute__((force_align_arg_pointer)) void __stdcall ProgramEntry(void)
{
    exit(WinMain(GetModuleHandleA(NULL), NULL, NULL, SW_SHOWDEFAULT));
}
