/* host_fake.cpp: wraps the native host services at link time (the test build links with
   --wrap for each Host* symbol) so that the tests can choose the program's own path and make
   the n-th host call fail, to reach every failure path of the portable code. */
#include "platform/host.h"
#include "tests/fakes/fakes.h"

std::string g_fakeOwnPath;
int g_fakeHostFailures;
void (*g_fakeHostWriteWatcher)(const char *path);
unsigned g_fakeTickStep;
static int g_callsUntilFailure;
static bool g_failuresPersist;
static unsigned g_fakeTicks;

void FakeHostFailCall(int n, bool persist)
{
    g_callsUntilFailure = n;
    g_failuresPersist = persist;
    g_fakeHostFailures = 0;
}

// True when this call is the one asked to fail, or comes after it and failures persist.
static bool FailThisCall()
{
    if (g_callsUntilFailure > 0 && --g_callsUntilFailure == 0) {
        ++g_fakeHostFailures;
        if (g_failuresPersist)
            g_callsUntilFailure = 1;
        return true;
    }
    return false;
}

static void WatchWrite(const char *path)
{
    if (g_fakeHostWriteWatcher)
        g_fakeHostWriteWatcher(path);
}

extern "C" {

int __real_HostFullPath(const char *name, char *path, int pathSize);
int __real_HostSameFile(const char *first, const char *second);
int __real_HostSameOpenFile(HostFile first, HostFile second);
HostFile __real_HostOpenRead(const char *path);
HostFile __real_HostOpenSpelt(const char *path, int spelling);
HostFile __real_HostOpenUpdate(const char *path);
HostFile __real_HostCreateNew(const char *path);
int __real_HostRead(HostFile file, void *buffer, int size);
int __real_HostWrite(HostFile file, const void *buffer, int size);
int __real_HostSeek(HostFile file, long long offset);
long long __real_HostFileLength(HostFile file);
int __real_HostSetFileLength(HostFile file, long long length);
int __real_HostClose(HostFile file);
int __real_HostKeepFile(HostFile file);
int __real_HostRemoveFile(const char *path);
int __real_HostReplaceFile(const char *from, const char *to);
int __real_HostMakeFolder(const char *path);
unsigned __real_HostTicks(void);

int __wrap_HostOwnPath(char *path, int pathSize)
{
    if (FailThisCall() || (int)g_fakeOwnPath.size() >= pathSize) {
        path[0] = '\0';
        return -1;
    }
    g_fakeOwnPath.copy(path, g_fakeOwnPath.size());
    path[g_fakeOwnPath.size()] = '\0';
    return 0;
}

HostFile __wrap_HostOpenOwnFile(void)
{
    return FailThisCall() ? nullptr : __real_HostOpenRead(g_fakeOwnPath.c_str());
}

int __wrap_HostFullPath(const char *name, char *path, int pathSize)
{
    return FailThisCall() ? -1 : __real_HostFullPath(name, path, pathSize);
}

// Not counted: asking who a file is changes nothing.
int __wrap_HostSameFile(const char *first, const char *second)
{
    return __real_HostSameFile(first, second);
}

int __wrap_HostSameOpenFile(HostFile first, HostFile second)
{
    return __real_HostSameOpenFile(first, second);
}

HostFile __wrap_HostOpenRead(const char *path)
{
    return FailThisCall() ? nullptr : __real_HostOpenRead(path);
}

HostFile __wrap_HostOpenSpelt(const char *path, int spelling)
{
    return FailThisCall() ? nullptr : __real_HostOpenSpelt(path, spelling);
}

HostFile __wrap_HostOpenUpdate(const char *path)
{
    WatchWrite(path);
    return FailThisCall() ? nullptr : __real_HostOpenUpdate(path);
}

HostFile __wrap_HostCreateNew(const char *path)
{
    WatchWrite(path);
    return FailThisCall() ? nullptr : __real_HostCreateNew(path);
}

int __wrap_HostRead(HostFile file, void *buffer, int size)
{
    return FailThisCall() ? -1 : __real_HostRead(file, buffer, size);
}

int __wrap_HostWrite(HostFile file, const void *buffer, int size)
{
    return FailThisCall() ? -1 : __real_HostWrite(file, buffer, size);
}

int __wrap_HostSeek(HostFile file, long long offset)
{
    return FailThisCall() ? -1 : __real_HostSeek(file, offset);
}

long long __wrap_HostFileLength(HostFile file)
{
    return FailThisCall() ? -1 : __real_HostFileLength(file);
}

int __wrap_HostSetFileLength(HostFile file, long long length)
{
    return FailThisCall() ? -1 : __real_HostSetFileLength(file, length);
}

// A failed close still releases the descriptor, as it does on every system.
int __wrap_HostClose(HostFile file)
{
    bool fail = FailThisCall();
    int closed = __real_HostClose(file);
    return fail ? -1 : closed;
}

int __wrap_HostRemoveFile(const char *path)
{
    WatchWrite(path);
    return FailThisCall() ? -1 : __real_HostRemoveFile(path);
}

// A file not kept goes at its close, as the real call's failure leaves it.
int __wrap_HostKeepFile(HostFile file)
{
    return FailThisCall() ? -1 : __real_HostKeepFile(file);
}

int __wrap_HostReplaceFile(const char *from, const char *to)
{
    WatchWrite(from);
    WatchWrite(to);
    return FailThisCall() ? -1 : __real_HostReplaceFile(from, to);
}

int __wrap_HostMakeFolder(const char *path)
{
    WatchWrite(path);
    return FailThisCall() ? -1 : __real_HostMakeFolder(path);
}

// The clock cannot fail, so it takes no part in the failure count.
unsigned __wrap_HostTicks(void)
{
    if (g_fakeTickStep == 0)
        return __real_HostTicks();
    return g_fakeTicks += g_fakeTickStep;
}

}
