/* planted_dll_win32.cpp: a library a test leaves in a setup's folder under a system
   library's name, as someone might in a downloads folder. Whenever it is loaded it writes
   "<its own path>.loaded", saying into which program. It exports msimg32's functions, passed
   on to gdi32 where they live, so that a program that does load it goes on drawing.
   Loaded under any other name than the probe's, it also probes the process's library
   search as it stands: it loads PROBE_NAME by name, the way a library loaded on demand is
   found, and adds to its marker the path that search gave ("none" when nothing). */
#include <windows.h>

static const char MARKER_SUFFIX[] = ".loaded";
static const char PROBE_NAME[] = "winmm.dll";

enum { MARKER_TEXT_SIZE = 3 * MAX_PATH + 64 };

// The final component of `path`.
static const char *FileName(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

// Appends "probe <PROBE_NAME>: <path found or none>" to `text`.
static void ProbeLibrarySearch(char *text)
{
    char found[MAX_PATH] = "none";
    HMODULE probe = LoadLibraryExA(PROBE_NAME, NULL, 0);
    if (probe) {
        if (!GetModuleFileNameA(probe, found, sizeof found))
            lstrcpyA(found, "unknown");
        FreeLibrary(probe);
    }
    lstrcatA(text, "\r\nprobe ");
    lstrcatA(text, PROBE_NAME);
    lstrcatA(text, ": ");
    lstrcatA(text, found);
}

static void WriteMarker(HINSTANCE self)
{
    char own[MAX_PATH + sizeof MARKER_SUFFIX];
    DWORD length = GetModuleFileNameA(self, own, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    char text[MARKER_TEXT_SIZE] = "loaded into ";
    DWORD programLength = lstrlenA(text);
    if (!GetModuleFileNameA(NULL, text + programLength, MAX_PATH))
        lstrcpyA(text + programLength, "unknown");
    if (lstrcmpiA(FileName(own), PROBE_NAME) != 0)
        ProbeLibrarySearch(text);
    lstrcatA(own, MARKER_SUFFIX);
    HANDLE marker = CreateFileA(own, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, 0, NULL);
    if (marker == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(marker, text, (DWORD)lstrlenA(text), &written, NULL);
    CloseHandle(marker);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        WriteMarker(self);
    return TRUE;
}
