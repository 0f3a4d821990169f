#include <gtest/gtest.h>

#include "installer/extract.h"
#include "payload/byte_copy.h"
#include "payload/scan.h"
#include "tests/unit/install_checks.h"
#include "tests/unit/failure_sweep.h"
#include "ui/dialogs.h"

using namespace testing_support;

TEST(ExtractPayloadFailure, EveryFailingHostCallLeavesOnlyTrueReportsAndWholeFiles)
{
    using Files = std::map<std::string, std::string>;
    // Three files around a text; two.pdb takes more than one copy block, and an older
    // two.pdb already waits in the folder.
    const Files records = { { "one.prc", "ONE" }, { "two.pdb", std::string(COPY_BLOCK_SIZE + 3, 't') }, { "three.pqa", "3" } };
    const Files waiting = { { "two.pdb", "OLD TWO" } };
    InstallScene scene;
    WriteBytes(scene.setup, Stub() + Written(REC_FILE, "one.prc", "ONE") + Written(REC_INFORMATION, "", "Note\n") +
                                Written(REC_FILE, "two.pdb", records.at("two.pdb")) + Written(REC_FILE, "three.pqa", "3"));
    std::unique_ptr<FileList> files(new FileList());
    int count = 0;
    long long licenceOffset;
    OpenedFile setup(scene.setup);
    ASSERT_EQ(0, ScanPayload(setup.Payload(), files.get(), &count, MAX_FILE_ENTRIES, &licenceOffset));
    ASSERT_EQ(3, count);
    for (int i = 0; i < count; ++i)
        files->entries[i].selected = 1;

    int failures = 0;
    FailEachCallInTurn(
        [&] {
            scene.Prepare(waiting);
            ResetFakeDialogs();
        },
        [&] { return ExtractPayload(setup.Payload(), scene.install.c_str(), files.get(), count, ShowFakeDialogText, nullptr, EXTRACT_SHOW_PROGRESS); },
        [&](int n, int result, bool fired) {
            failures += fired;
            Files expected = waiting;
            int installed = 0;
            for (const auto &record : records) {
                bool done = Log().find(record.first + " (installed)\r\r\n") != std::string::npos;
                // Every picked file has its line, whichever call failed.
                EXPECT_TRUE(done || Log().find("Could not install file: " + record.first + "\r\r\n") != std::string::npos ||
                            Log() == "Error in setup file.\r\r\n")
                    << record.first << ", call " << n << ": " << Log();
                if (done)
                    expected[record.first] = record.second;
                installed += done;
            }
            EXPECT_EQ(installed == 3 ? 0 : -1, result) << "call " << n;
            // Nothing partial, no temporary file; two.pdb keeps its bytes unless replaced whole.
            Files contents = scene.Contents();
            EXPECT_EQ(expected.size(), contents.size()) << "call " << n;
            for (const auto &file : contents)
                EXPECT_TRUE(expected.count(file.first) && SameBytes(expected[file.first], file.second))
                    << file.first << ", call " << n;
        });
    EXPECT_EQ("one.prc (installed)\r\r\ntwo.pdb (installed)\r\r\nthree.pqa (installed)\r\r\n", Log());
    EXPECT_TRUE(records == scene.Contents()) << "every file whole after the run without a failure";
    EXPECT_GT(failures, 20);
}
