/* copy_floor_win32.cpp: the least a Windows program under Wine can take for what the
   program's compile and extraction do: it copies files with ReadFile and WriteFile in blocks
   of the program's size (COPY_BLOCK_SIZE), nothing else (no records, no checksum), prints how long the copy
   took, then shows a message box. tools/bench.py times it from the start of wine to the box
   (the floor of a compile) and reads the copy's own time (the floor of an extraction).

     copy_floor.exe append <target> <list>   appends every file named in <list> to <target>
     copy_floor.exe into <folder> <list>     copies each of them into <folder> (where it
                                             must not exist yet), same name

   <list> holds one Windows path a line. Prints "copy <seconds>" on success; exit 1 on any
   failure, before the box. Console program, so that the figure reaches the caller. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "payload/byte_copy.h"

// The program's own block size, so that the floor moves the bytes as the program does.
enum { BLOCK_SIZE = COPY_BLOCK_SIZE, PATH_SIZE = 520 };

static double Seconds(void)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Copies all of `from` to the current position of `to`. 0 or -1.
static int CopyAll(HANDLE from, HANDLE to, char *block)
{
    for (;;) {
        DWORD got = 0, written = 0;
        if (!ReadFile(from, block, BLOCK_SIZE, &got, NULL))
            return -1;
        if (got == 0)
            return 0;
        if (!WriteFile(to, block, got, &written, NULL) || written != got)
            return -1;
    }
}

static HANDLE OpenInput(const char *path)
{
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, NULL);
}

// Copies the file `path` to the end of `target` (append) or into `folder`. 0 or -1.
static int CopyOne(const char *path, HANDLE target, const char *folder, char *block)
{
    HANDLE input = OpenInput(path);
    if (input == INVALID_HANDLE_VALUE)
        return -1;
    HANDLE output = target;
    if (folder) {
        const char *name = strrchr(path, '\\');
        char outputPath[PATH_SIZE];
        snprintf(outputPath, sizeof outputPath, "%s\\%s", folder, name ? name + 1 : path);
        // A new file, as the installer's temporary file is: under Wine a file opened with
        // CREATE_ALWAYS takes writes at about half the speed of one made with CREATE_NEW.
        output = CreateFileA(outputPath, GENERIC_WRITE, 0, NULL, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    }
    int copied = output != INVALID_HANDLE_VALUE ? CopyAll(input, output, block) : -1;
    if (folder && output != INVALID_HANDLE_VALUE && !CloseHandle(output))
        copied = -1;
    CloseHandle(input);
    return copied;
}

int main(int argc, char **argv)
{
    if (argc != 4 || (strcmp(argv[1], "append") != 0 && strcmp(argv[1], "into") != 0)) {
        fputs("usage: copy_floor append <target> <list> | into <folder> <list>\n", stderr);
        return 2;
    }
    int append = strcmp(argv[1], "append") == 0;
    FILE *list = fopen(argv[3], "r");
    // Page-aligned, as the program's block is: the system copies faster to and from it.
    char *block = (char *)VirtualAlloc(NULL, BLOCK_SIZE, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!list || !block)
        return 1;
    double start = Seconds();
    HANDLE target = INVALID_HANDLE_VALUE;
    if (append) {
        target = CreateFileA(argv[2], GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
        if (target == INVALID_HANDLE_VALUE || SetFilePointer(target, 0, NULL, FILE_END) ==
                                                  INVALID_SET_FILE_POINTER)
            return 1;
    }
    char path[PATH_SIZE];
    while (fgets(path, sizeof path, list)) {
        path[strcspn(path, "\r\n")] = '\0';
        if (path[0] && CopyOne(path, target, append ? NULL : argv[2], block) != 0)
            return 1;
    }
    if (append && !CloseHandle(target))
        return 1;
    printf("copy %.6f\n", Seconds() - start);
    fflush(stdout);
    MessageBoxA(NULL, "Copied.", "Packwright bench", MB_OK);
    return 0;
}
