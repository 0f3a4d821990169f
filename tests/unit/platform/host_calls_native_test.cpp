#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "builder/builder_button.h"
#include "builder/command_file.h"
#include "platform/host.h"
#include "startup/run_mode.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/failure_sweep.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// The calls host_calls.h says can fail, by its own rows.
static std::set<std::string> CallsThatCanFail()
{
    return {
#define HOST_CALL(result, name, parameters, arguments, failed) #name,
#define HOST_ANSWER(result, name, parameters, arguments)
#include "platform/host_calls.h"
#undef HOST_CALL
#undef HOST_ANSWER
    };
}

// Countdown sweeps of what the program does with its files fail every host call that can fail, so that no failure path hides
// behind a call the fake host passes over. What each outcome must be is the business of the
// sweeps beside the code that makes the calls; here only that the run ends.
TEST(HostCalls, TheSweepsOfTheProgramsWorkFailEveryCallThatCanFail)
{
    ScratchFolder folder;
    const std::string setup = folder.File("setup.exe");
    const std::string payload = Written(REC_LICENSE, "", "Licence") + Written(REC_FILE, "one.prc", "ONE");
    WriteBytes(folder.File("Caf\xc3\xa9.prc"), "CAFE");
    // A UTF-8 command file, and one that is not UTF-8 throughout and so is Windows-1252.
    WriteBytes(folder.File("utf8.txt"), "~ADD\n" + folder.File("Caf\xc3\xa9.prc") + "\n");
    WriteBytes(folder.File("cp1252.txt"), "~INFORMATION\nCaf\xe9\n~ADD\n" + folder.File("Caf\xc3\xa9.prc") + "\n");
    const std::string silent = "/S /D=" + folder.File("to/here") + " /LOG=" + folder.File("log.txt");
    // Each work, and whether its failures persist: a setup is cut back and a temporary removed
    // only after a failed write, close or move, so only a failure that persists reaches
    // HostSetFileLength and HostRemoveFile failing.
    const struct { const char *what; bool persist; std::function<void()> arrange; std::function<int()> run; } works[] = {
        { "compiling a UTF-8 command file", true, [&] { WriteBytes(setup, Stub()); },
          [&] { return CompileCommandFile(setup.c_str(), folder.File("utf8.txt").c_str()); } },
        { "compiling a Windows-1252 command file", false, [&] { WriteBytes(setup, Stub()); },
          [&] { return CompileCommandFile(setup.c_str(), folder.File("cp1252.txt").c_str()); } },
        { "a silent install over a log that is there", true,
          [&] {
              std::filesystem::remove_all(folder.File("to"));
              WriteBytes(folder.File("log.txt"), "old log");
              WriteBytes(setup, Stub() + payload);
              g_fakeOwnPath = setup;
              ResetFakeDialogs();
              ResetFakePalmDesktop();
          },
          [&] { return RunProgram(silent.c_str()); } },
        // The program it copies is short, so that its sweep is too: only HostOwnPath is new here.
        { "a new setup from the builder's button", false,
          [&] {
              std::filesystem::remove(folder.File("new.exe"));
              WriteBytes(setup, "MZ");
              g_fakeOwnPath = setup;
              g_setupPath[0] = '\0';
              ResetFakeDialogs();
              g_fakeDialogs.fileAnswers = { { 1, folder.File("new.exe") } };
          },
          [&] { return BuilderButton(nullptr); } },
    };
    g_fakeHostCallsFailed.clear();
    for (const auto &work : works) {
        int runs = 0;
        FailEachCallInTurn(work.arrange, work.run, [&](int, int, bool) { ++runs; }, work.persist);
        EXPECT_GT(runs, 1) << work.what;
    }
    std::set<std::string> expected = CallsThatCanFail();
    // No portable code opens a UTF-8 path by itself: HostOpenSpelt does, for every spelling.
    expected.erase("HostOpenReadUtf8");
    EXPECT_EQ(expected, g_fakeHostCallsFailed);
    FakeHostFailCall(0);
    ResetFakeDialogs();
}
