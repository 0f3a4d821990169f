/* host_fake.cpp: the host services on a POSIX system, for the native tests, with a switch
   that makes the n-th call fail so that failure paths can be reached. */
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host.h"
#include "tests/fakes/fakes.h"

std::string g_fakeOwnPath;
static int g_callsUntilFailure;

void FakeHostFailCall(int n)
{
    g_callsUntilFailure = n;
}

// True when this call is the one asked to fail.
static bool FailThisCall()
{
    return g_callsUntilFailure > 0 && --g_callsUntilFailure == 0;
}

static int CopyOut(const std::string &text, char *path, int pathSize)
{
    if ((int)text.size() >= pathSize)
        return -1;
    memcpy(path, text.c_str(), text.size() + 1);
    return 0;
}

int HostOwnPath(char *path, int pathSize)
{
    if (FailThisCall())
        return -1;
    return CopyOut(g_fakeOwnPath, path, pathSize);
}

int HostFullPath(const char *name, char *path, int pathSize)
{
    if (FailThisCall())
        return -1;
    if (name[0] == '/')
        return CopyOut(name, path, pathSize);
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return -1;
    return CopyOut(std::string(cwd) + "/" + name, path, pathSize);
}

int HostCopyFile(const char *from, const char *to)
{
    if (FailThisCall())
        return -1;
    FILE *input = fopen(from, "rb");
    if (!input)
        return -1;
    FILE *output = fopen(to, "wb");
    if (!output) {
        fclose(input);
        return -1;
    }
    char block[65536];
    size_t got;
    int result = 0;
    while ((got = fread(block, 1, sizeof block, input)) > 0)
        if (fwrite(block, 1, got, output) != got)
            result = -1;
    fclose(input);
    if (fclose(output) != 0)
        result = -1;
    return result;
}

int HostSameFile(const char *first, const char *second)
{
    struct stat a, b;
    if (stat(first, &a) != 0 || stat(second, &b) != 0)
        return 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int HostTruncateFile(const char *path, long long length)
{
    if (FailThisCall())
        return -1;
    return truncate(path, (off_t)length) == 0 ? 0 : -1;
}
