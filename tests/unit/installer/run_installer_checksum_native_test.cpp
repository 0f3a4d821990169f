#include <gtest/gtest.h>

#include "installer/run_installer.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// A licence that cannot be trusted ends the run before anything is offered, as one that
// cannot be loaded does: exit code 0, no dialog, nothing installed.
TEST(ChecksumInstaller, ADamagedLicenceEndsTheRunAsAnUnloadableOneDoes)
{
    std::string damaged = Written(REC_LICENSE, "", "Terms");
    damaged[RECORD_HEADER_SIZE + 1] ^= 0x20;
    // A negative length: no text can be loaded for it.
    std::string unloadable = Header(REC_LICENSE, "", -1) + "Terms";
    const struct { const char *what; std::string licence; int exitCode; size_t dialogs; } cases[] = {
        { "checksum holds", Written(REC_LICENSE, "", "Terms"), 1, 2 },
        { "damaged", damaged, 0, 0 },
        { "cannot be loaded", unloadable, 0, 0 },
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        ResetFakeDialogs();
        ResetFakePalmDesktop();
        ClearMessageLog();
        std::filesystem::create_directories(folder.path / "ann" / "install");
        g_fakePalmDesktop.users = { { "Ann", folder.File("ann") } };
        g_fakeDialogs.picks = { 0 };
        WriteBytes(folder.File("setup.exe"), Stub() + c.licence + Written(REC_FILE, "one.prc", "ONE"));
        g_fakeOwnPath = folder.File("setup.exe");
        EXPECT_EQ(c.exitCode, RunOwnInstaller()) << c.what;
        EXPECT_EQ(c.dialogs, g_fakeDialogs.shown.size()) << c.what;
        EXPECT_EQ(c.exitCode == 0, g_fakeDialogs.chooseCounts.empty()) << c.what << ": the file choice";
        EXPECT_EQ(c.exitCode == 1, std::filesystem::exists(folder.File("ann") + "\\install\\one.prc")) << c.what;
    }
}
