#include <gtest/gtest.h>

#include <windows.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "payload/file_replace.h"
#include "platform/host.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

TEST(HostWin32, OwnPathIsTheRunningProgramAndNeverOverflows)
{
    char path[MAX_PATH];
    ASSERT_EQ(0, HostOwnPath(path, sizeof path));
    const char *name = strrchr(path, '\\');
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("\\core_tests_win32.exe", name);
    char tiny[8];
    EXPECT_EQ(-1, HostOwnPath(tiny, sizeof tiny));
    EXPECT_STREQ("", tiny);
}

// A silent run's log must not be aimed at a folder: asked before anything is installed.
TEST(HostWin32, IsFolderOnlyForAnExistingFolder)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "sub");
    WriteBytes(folder.File("file.txt"), "x");
    const struct { std::string path; int isFolder; } cases[] = {
        { folder.File("sub"), 1 }, { folder.File("sub") + "\\", 1 }, { folder.File("file.txt"), 0 },
        { folder.File("missing"), 0 }, { folder.File("missing/sub"), 0 }, { "NUL", 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.isFolder, HostIsFolder(c.path.c_str())) << c.path;
}

TEST(HostWin32, FullPathResolvesAgainstTheCurrentFolderAndRefusesWhatDoesNotFit)
{
    ScratchFolder folder;
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    char path[MAX_PATH];
    int result = HostFullPath("App.prc", path, sizeof path);
    char tiny[8];
    int tinyResult = HostFullPath("App.prc", tiny, sizeof tiny);
    std::filesystem::current_path(before);
    EXPECT_EQ(0, result);
    EXPECT_EQ((folder.path / "App.prc").string(), path);
    EXPECT_EQ(-1, tinyResult);
}

TEST(HostWin32, ReplaceMovesOverAnExistingFileButNotOneHeldOpen)
{
    ScratchFolder folder;
    WriteBytes(folder.File("from"), "new bytes");
    WriteBytes(folder.File("to"), "old and longer bytes");
    EXPECT_EQ(0, HostReplaceFile(folder.File("from").c_str(), folder.File("to").c_str()));
    EXPECT_EQ("new bytes", ReadBytes(folder.File("to")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("from")));
    WriteBytes(folder.File("from"), "newer");
    HANDLE held = CreateFileA(folder.File("to").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(-1, HostReplaceFile(folder.File("from").c_str(), folder.File("to").c_str()));
    CloseHandle(held);
    EXPECT_EQ("new bytes", ReadBytes(folder.File("to")));
}

TEST(HostWin32, FilesReadWriteSeekAndCutBack)
{
    ScratchFolder folder;
    HostFile file = HostOpenUpdate(folder.File("setup.exe").c_str());
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(0, HostWrite(file, "0123456789", 10));
    EXPECT_EQ(10, HostFileLength(file));
    EXPECT_EQ(0, HostSeek(file, 2));
    char buffer[16] = { 0 };
    EXPECT_EQ(8, HostRead(file, buffer, sizeof buffer)) << "fewer only at the end";
    EXPECT_STREQ("23456789", buffer);
    EXPECT_EQ(0, HostSetFileLength(file, 4));
    EXPECT_EQ(0, HostClose(file));
    EXPECT_EQ("0123", ReadBytes(folder.File("setup.exe")));
    EXPECT_EQ(nullptr, HostCreateNew(folder.File("setup.exe").c_str())) << "never an existing file";
    EXPECT_EQ(nullptr, HostOpenRead(folder.File("missing.exe").c_str()));
    EXPECT_EQ(0, HostRemoveFile(folder.File("setup.exe").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder.File("setup.exe")));
}

TEST(HostWin32, OwnFileOpensTheRunningProgram)
{
    HostFile own = HostOpenOwnFile();
    ASSERT_NE(nullptr, own);
    char mz[2];
    EXPECT_EQ(2, HostRead(own, mz, 2));
    EXPECT_EQ(0, memcmp(mz, "MZ", 2));
    HostClose(own);
}

TEST(HostWin32, SameFileComparesIdentityNotSpelling)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), "s");
    WriteBytes(folder.File("other.exe"), "s");
    std::string upper = folder.path.string() + "\\.\\SETUP.EXE";
    EXPECT_EQ(1, HostSameFile(folder.File("setup.exe").c_str(), upper.c_str()));
    EXPECT_EQ(0, HostSameFile(folder.File("setup.exe").c_str(), folder.File("other.exe").c_str()));
    EXPECT_EQ(0, HostSameFile(folder.File("setup.exe").c_str(), folder.File("missing.exe").c_str()));
    // The same, asked of open files: the setup held for appending, and other names opened.
    HostFile setup = HostOpenUpdate(folder.File("setup.exe").c_str());
    HostFile setupAgain = HostOpenRead(upper.c_str());
    HostFile other = HostOpenRead(folder.File("other.exe").c_str());
    ASSERT_TRUE(setup && setupAgain && other);
    EXPECT_EQ(1, HostSameOpenFile(setup, setupAgain));
    EXPECT_EQ(1, HostSameOpenFile(setupAgain, setup));
    EXPECT_EQ(0, HostSameOpenFile(setup, other));
    HostClose(setup);
    HostClose(setupAgain);
    HostClose(other);
}

TEST(HostWin32, AbsolutePathsNameOnePlaceWhateverTheCurrentFolder)
{
    const struct {
        const char *path;
        int absolute;
    } cases[] = {
        { "C:\\Palm\\Ann", 1 },
        { "c:\\", 1 },
        { "\\\\server\\share", 1 },
        { "\\\\server\\share\\Palm\\Ann", 1 },
        { "", 0 },
        { "Palm\\Ann", 0 },
        { ".\\Palm", 0 },
        { "\\Palm\\Ann", 0 },       // the current drive's root
        { "C:Palm\\Ann", 0 },       // drive C's current folder
        { "C:", 0 },
        { "C:/Palm/Alice", 1 },     // Windows takes '/' as a separator
        { "c:/", 1 },
        { "C:\\Palm/Alice", 1 },
        { "//server/share/Palm", 1 },
        { "/Palm", 0 },
        { "//./COM1", 0 },
        { "//?/C:/Palm", 0 },
        { "1:\\Palm", 0 },
        { "\\\\", 0 },
        { "\\\\server", 0 },
        { "\\\\server\\", 0 },
        { "\\\\.\\COM1", 0 },       // a device
        { "\\\\?\\C:\\Palm", 0 },   // a raw path
        { "\\\\..\\share", 0 },
        { "\\\\server/share", 1 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.absolute, HostIsAbsolutePath(c.path)) << c.path;
}

// A new file holds its name while it is open, and goes at its close unless kept: a write that
// did not finish leaves nothing, and no name is asked to delete anything.
TEST(HostWin32, ANewFileGoesAtItsCloseUnlessKept)
{
    ScratchFolder folder;
    const std::string dropped = folder.File("packwright-0.tmp"), kept = folder.File("packwright-1.tmp");
    HostFile file = HostCreateNew(dropped.c_str());
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(0, HostWrite(file, "cut short", 9));
    EXPECT_TRUE(std::filesystem::exists(dropped));
    EXPECT_EQ(nullptr, HostCreateNew(dropped.c_str())) << "its name is taken while it is open";
    EXPECT_EQ(0, HostClose(file));
    EXPECT_FALSE(std::filesystem::exists(dropped));
    file = HostCreateNew(kept.c_str());
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(0, HostWrite(file, "whole", 5));
    EXPECT_EQ(0, HostKeepFile(file));
    EXPECT_EQ(0, HostClose(file));
    EXPECT_EQ("whole", ReadBytes(kept));
}

static const char kHeldFileVariable[] = "PACKWRIGHT_TEST_HELD_FILE";
static const char kHeldEventVariable[] = "PACKWRIGHT_TEST_HELD_EVENT";

// In the child that the test below starts from this program: makes the new file it is told
// of, writes to it, says so through the event it inherited, and waits to be killed.
static int HoldANewFileWhenAsked()
{
    char path[MAX_PATH], event[24];
    if (!GetEnvironmentVariableA(kHeldFileVariable, path, sizeof path) ||
        !GetEnvironmentVariableA(kHeldEventVariable, event, sizeof event))
        return 0;
    HostFile file = HostCreateNew(path);
    if (file && HostWrite(file, "cut short", 9) == 0)
        SetEvent((HANDLE)(uintptr_t)strtoul(event, NULL, 10));
    Sleep(INFINITE);
    return 1;
}
[[maybe_unused]] static const int g_holdingANewFile = HoldANewFileWhenAsked();

// A run killed in the middle of a write, as by the task manager, leaves no file of it.
TEST(HostWin32, ANewFileGoesWhenItsProgramIsKilled)
{
    ScratchFolder folder;
    const std::string path = folder.File("packwright-0.tmp");
    SECURITY_ATTRIBUTES inherited = { sizeof inherited, NULL, TRUE };
    HANDLE written = CreateEventA(&inherited, TRUE, FALSE, NULL);
    ASSERT_NE(nullptr, written);
    char program[MAX_PATH];
    ASSERT_EQ(0, HostOwnPath(program, sizeof program));
    SetEnvironmentVariableA(kHeldFileVariable, path.c_str());
    SetEnvironmentVariableA(kHeldEventVariable, std::to_string((uintptr_t)written).c_str());
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child;
    BOOL started = CreateProcessA(program, NULL, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &child);
    SetEnvironmentVariableA(kHeldFileVariable, NULL);
    SetEnvironmentVariableA(kHeldEventVariable, NULL);
    ASSERT_TRUE(started);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(written, 60000)) << "the child never wrote its file";
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(TerminateProcess(child.hProcess, 9));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child.hProcess, 60000));
    EXPECT_FALSE(std::filesystem::exists(path));
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(written);
}
