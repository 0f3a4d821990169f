/* host_fake.cpp: wraps the native host services at link time (the test build links with
   --wrap for each call host_calls.h lists) so that the tests can choose the program's own
   path and make the n-th host call fail, to reach every failure path of the portable code.
   host_fake_calls.cpp gives every call its plain wrapper; the calls that do more (the own
   path, a close, the clock, the writes a test watches) have their own wrappers here. */
#include "platform/host.h"
#include "tests/fakes/fakes.h"

std::string g_fakeOwnPath;
int g_fakeHostFailures;
void (*g_fakeHostWriteWatcher)(const char *path);
unsigned g_fakeTickStep;
std::set<std::string> g_fakeHostCallsFailed;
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
bool FakeHostCallFails(const char *name)
{
    if (g_callsUntilFailure > 0 && --g_callsUntilFailure == 0) {
        ++g_fakeHostFailures;
        g_fakeHostCallsFailed.insert(name);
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

#define HOST_CALL(result, name, parameters, arguments, failed) result __real_##name parameters;
#define HOST_ANSWER(result, name, parameters, arguments) result __real_##name parameters;
#include "platform/host_calls.h"
#undef HOST_CALL
#undef HOST_ANSWER

int __wrap_HostOwnPath(char *path, int pathSize)
{
    if (FakeHostCallFails("HostOwnPath") || (int)g_fakeOwnPath.size() >= pathSize) {
        path[0] = '\0';
        return -1;
    }
    g_fakeOwnPath.copy(path, g_fakeOwnPath.size());
    path[g_fakeOwnPath.size()] = '\0';
    return 0;
}

HostFile __wrap_HostOpenOwnFile(void)
{
    return FakeHostCallFails("HostOpenOwnFile") ? nullptr : __real_HostOpenRead(g_fakeOwnPath.c_str());
}

HostFile __wrap_HostOpenUpdate(const char *path)
{
    WatchWrite(path);
    return FakeHostCallFails("HostOpenUpdate") ? nullptr : __real_HostOpenUpdate(path);
}

HostFile __wrap_HostCreateNew(const char *path)
{
    WatchWrite(path);
    return FakeHostCallFails("HostCreateNew") ? nullptr : __real_HostCreateNew(path);
}

// A failed close still releases the descriptor, as it does on every system.
int __wrap_HostClose(HostFile file)
{
    bool fail = FakeHostCallFails("HostClose");
    int closed = __real_HostClose(file);
    return fail ? -1 : closed;
}

int __wrap_HostRemoveFile(const char *path)
{
    WatchWrite(path);
    return FakeHostCallFails("HostRemoveFile") ? -1 : __real_HostRemoveFile(path);
}

int __wrap_HostReplaceFile(const char *from, const char *to)
{
    WatchWrite(from);
    WatchWrite(to);
    return FakeHostCallFails("HostReplaceFile") ? -1 : __real_HostReplaceFile(from, to);
}

int __wrap_HostMakeFolder(const char *path)
{
    WatchWrite(path);
    return FakeHostCallFails("HostMakeFolder") ? -1 : __real_HostMakeFolder(path);
}

// The clock cannot fail, so it takes no part in the failure count.
unsigned __wrap_HostTicks(void)
{
    if (g_fakeTickStep == 0)
        return __real_HostTicks();
    return g_fakeTicks += g_fakeTickStep;
}

}
