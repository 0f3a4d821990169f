#include <gtest/gtest.h>

#include <functional>

#include "builder/command_file.h"
#include "payload/byte_copy.h"
#include "payload/record_writer.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/failure_sweep.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

TEST(AppendFileRecordFailure, AFullDiskIsReportedNotAdded)
{
    ScratchFolder folder;
    WriteBytes(folder.File("Big.pdb"), std::string(300000, 'b'));
    ClearMessageLog();
    EXPECT_EQ(-1, AppendFileRecord("/dev/full", folder.File("Big.pdb").c_str()));
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\n/dev/full\r\r\n \r\r\n", Log());
}

// The same for a signed setup is SignedSetupFailure's.
TEST(AppendFileRecordFailure, EveryFailingHostCallLeavesTheSetupAsItWas)
{
    ScratchFolder folder;
    const std::string setup = folder.File("setup.exe");
    const std::string before = Stub() + Record(REC_FILE, "old.prc", "OLD");
    const std::string data(COPY_BLOCK_SIZE + 5, 'a');
    WriteBytes(folder.File("App.prc"), data);
    WriteBytes(folder.File("commands.txt"), "~INFORMATION\nSynchronise to finish.\n");
    // A UTF-8 command file's file takes its full path and its record name from the UTF-8 calls.
    WriteBytes(folder.File("Caf\xc3\xa9.prc"), data);
    WriteBytes(folder.File("utf8.txt"), "~ADD\n" + folder.File("Caf\xc3\xa9.prc") + "\n");
    // Each way of appending, how it tells success, the record it writes and the lines it adds.
    const struct { const char *what; std::function<int()> append; std::string record; std::string added; } cases[] = {
        { "a file record", [&] { return AppendFileRecord(setup.c_str(), folder.File("App.prc").c_str()); },
          Written(REC_FILE, "App.prc", data), "App.prc (added)\r\r\n" },
        // The compiler tells a failed text section through the log alone.
        { "a text section",
          [&] {
              CompileCommandFile(setup.c_str(), folder.File("commands.txt").c_str());
              return Log().empty() ? 0 : -1;
          },
          Written(REC_INFORMATION, "", "Synchronise to finish.\n"), "" },
        { "a file a UTF-8 command file names",
          [&] { return CompileCommandFile(setup.c_str(), folder.File("utf8.txt").c_str()) == 0 && Log() ==
                       "Caf\xc3\xa9.prc (added)\r\r\n" ? 0 : -1; },
          Written(REC_FILE, "Caf\xe9.prc", data), "Caf\xc3\xa9.prc (added)\r\r\n" },
    };
    for (const auto &c : cases) {
        int failures = 0;
        FailEachCallInTurn([&] { WriteBytes(setup, before); }, c.append, [&](int n, int result, bool fired) {
            // A failure that changes nothing of the record (closing the file read from, reading
            // headers that turn out not to be a PE image's) may let it stand.
            if (result == 0) {
                EXPECT_TRUE(SameBytes(before + c.record, ReadBytes(setup))) << c.what << ", call " << n;
                EXPECT_EQ(c.added, Log()) << c.what << ", call " << n;
                return;
            }
            EXPECT_TRUE(fired) << c.what;
            ++failures;
            EXPECT_TRUE(SameBytes(before, ReadBytes(setup))) << c.what << ", call " << n << " failed";
            EXPECT_EQ(std::string::npos, Log().find("(added)")) << c.what << ", call " << n;
            EXPECT_EQ(0u, Log().find("Packwright Error - Could not open file.\r\r\n")) << c.what << ", call " << n;
        });
        EXPECT_GT(failures, 5) << c.what;
    }
}

// One ~ADD section is one append: whatever host call fails, the setup holds exactly the
// files logged "(added)", in order and whole, and the section's first files stand when a
// later one fails. (A signed setup's section is SignedSetupFailure's.)
TEST(AppendFileRecordFailure, EveryFailingHostCallOfAFileSectionKeepsExactlyTheFilesLogged)
{
    ScratchFolder folder;
    const std::string setup = folder.File("setup.exe");
    const std::string before = Stub() + Record(REC_FILE, "old.prc", "OLD");
    const std::vector<std::pair<std::string, std::string>> files = {
        { "A.prc", std::string(COPY_BLOCK_SIZE + 5, 'a') }, { "B.prc", "BB" }, { "C.prc", "C" } };
    std::string commands = "~ADD\n";
    for (const auto &file : files) {
        WriteBytes(folder.File(file.first), file.second);
        commands += folder.File(file.first) + "\n";
    }
    WriteBytes(folder.File("commands.txt"), commands);
    int partial = 0;
    FailEachCallInTurn([&] { WriteBytes(setup, before); },
                       [&] { return CompileCommandFile(setup.c_str(), folder.File("commands.txt").c_str()); },
                       [&](int n, int, bool fired) {
        std::string expectedSetup = before, expectedLog;
        size_t kept = 0;
        for (; kept < files.size(); ++kept) {
            const std::string line = files[kept].first + " (added)\r\r\n";
            if (Log().compare(expectedLog.size(), line.size(), line) != 0)
                break;
            expectedSetup += Written(REC_FILE, files[kept].first, files[kept].second);
            expectedLog += line;
        }
        EXPECT_TRUE(SameBytes(expectedSetup, ReadBytes(setup))) << "call " << n << ", " << kept << " kept";
        if (kept < files.size()) {
            EXPECT_TRUE(fired) << n;
            EXPECT_EQ(expectedLog.size(), Log().find("Packwright Error - Could not open file.\r\r\n")) << n;
            EXPECT_EQ(std::string::npos, Log().find("(added)", expectedLog.size())) << n;
            partial += kept > 0;
        }
    });
    EXPECT_GT(partial, 3) << "failures in B.prc and C.prc leave the files before them";
}
