/* broken_instaide_win32.cpp: an install-aide library that exports PltGetUserCount only,
   for testing that a caller which finds the other two missing treats Palm Desktop as not
   found instead of calling a null pointer. Installed as InstAide.dll by the test. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

// Claims two users, so a caller that skips its lookup checks goes on to call the others.
extern "C" int WINAPI PltGetUserCount(void)
{
    return 2;
}
