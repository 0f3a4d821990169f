#include <gtest/gtest.h>

#include <algorithm>

#include "builder/command_file.h"
#include "payload/byte_copy.h"
#include "payload/record_writer.h"
#include "payload/signature.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/failure_sweep.h"
#include "tests/unit/pe_fixture.h"
#include "tests/unit/test_support.h"

using namespace testing_support;
using namespace pe_fixture;

static const char kSignatureRemoved[] = "The signature of setup.exe was removed; sign the setup again.\r\r\n";

// One failing call, and failures from that call on (a disk that has filled up): either way
// the signed setup is untouched until its unsigned copy replaces it whole.
TEST(SignedSetupFailure, EveryFailingHostCallOfAnAppendLeavesTheSignedSetupAsItWas)
{
    ScratchFolder folder;
    const std::string records = Written(REC_LICENSE, "", "terms") + Written(REC_FILE, "a.prc", "AAA");
    const std::string before = Signed(PeStub() + records);
    const std::string data(COPY_BLOCK_SIZE + 5, 'd');
    const std::string setup = folder.File("setup.exe");
    WriteBytes(folder.File("App.prc"), data);
    WriteBytes(folder.File("commands.txt"), "~INFORMATION\ninfo\n");
    // Each way of appending, how it tells success, the record it writes and the lines it adds.
    const struct { const char *what; std::function<int()> append; std::string record; std::string added; } cases[] = {
        { "a file record", [&] { return AppendFileRecord(setup.c_str(), folder.File("App.prc").c_str()); },
          Written(REC_FILE, "App.prc", data), "App.prc (added)\r\r\n" },
        // The compiler tells a failed text section through the log alone.
        { "a text section",
          [&] {
              CompileCommandFile(setup.c_str(), folder.File("commands.txt").c_str());
              return Log().find("Packwright Error") == std::string::npos ? 0 : -1;
          },
          Written(REC_INFORMATION, "", "info\n"), "" },
    };
    const std::vector<std::string> inputs = { "App.prc", "commands.txt", "setup.exe" };
    for (bool persist : { false, true })
    for (const auto &c : cases) {
        int failures = 0;
        auto arrange = [&] {
            for (const std::string &name : FolderNames(folder.path))
                if (name.compare(0, 11, "packwright-") == 0)
                    std::filesystem::remove(folder.File(name));
            WriteBytes(setup, before);
        };
        FailEachCallInTurn(arrange, c.append, [&](int n, int result, bool) {
            if (!persist) {
                EXPECT_EQ(inputs, FolderNames(folder.path)) << c.what << ", call " << n << ": no temporary file is left";
            }
            if (result == 0) {
                // A failure that changes nothing of the record (closing the file read from) may let it stand.
                EXPECT_TRUE(SameBytes(PeStub() + records + c.record, ReadBytes(setup))) << c.what << ", call " << n;
                EXPECT_EQ(kSignatureRemoved + c.added, Log()) << c.what << ", call " << n;
                return;
            }
            ++failures;
            EXPECT_TRUE(SameBytes(before, ReadBytes(setup))) << c.what << ", call " << n << " failed";
            EXPECT_EQ(std::string::npos, Log().find("(added)")) << c.what << ", call " << n;
            EXPECT_EQ(std::string::npos, Log().find("signature")) << c.what << ", call " << n;
            EXPECT_EQ(0u, Log().find("Packwright Error - Could not open file.\r\r\n")) << c.what << ", call " << n;
        }, persist);
        EXPECT_GT(failures, 10) << c.what << (persist ? ", failures persisting" : "");
    }
}

TEST(SignedSetupFailure, EveryFailingHostCallOfANewSetupLeavesNoFileOrTheUnsignedProgram)
{
    ScratchFolder folder;
    const std::string program = folder.File("packwright.exe");
    const std::string setup = folder.File("setup.exe");
    WriteBytes(program, Signed(PeStub()));
    int failures = 0;
    FailEachCallInTurn([&] { std::filesystem::remove(setup); },
                       [&] {
                           HostFile own = HostOpenRead(program.c_str());
                           int result = own ? WriteUnsignedCopy(own, setup.c_str()) : -1;
                           if (own)
                               HostClose(own);
                           return result;
                       },
                       [&](int n, int result, bool) {
                           std::vector<std::string> names;
                           for (const auto &entry : std::filesystem::directory_iterator(folder.path))
                               names.push_back(entry.path().filename().string());
                           std::sort(names.begin(), names.end());
                           if (result == 0) {
                               EXPECT_TRUE(SameBytes(PeStub(), ReadBytes(setup))) << "call " << n;
                               EXPECT_EQ(std::vector<std::string>({ "packwright.exe", "setup.exe" }), names) << n;
                               return;
                           }
                           ++failures;
                           EXPECT_EQ(std::vector<std::string>({ "packwright.exe" }), names) << "call " << n << " failed";
                       });
    EXPECT_GT(failures, 5);
}

// A sparse file whose security entry names a table of nearly 4 GiB after the records: no
// signature of a setup, and nothing of it is cut.
TEST(SignedSetupFailure, ATailOfMoreThan2GiBAfterTheRecordsIsRefusedUncut)
{
    ScratchFolder folder;
    const std::string setup = folder.File("setup.exe");
    std::string head = PeStub() + Written(REC_FILE, "a.prc", "AAA");
    head.resize((head.size() + 7) / 8 * 8, '\0');
    const uint32_t tableSize = 0xFFFFFF00u;
    Put32(head, SECURITY_ENTRY_AT, (uint32_t)head.size());
    Put32(head, SECURITY_ENTRY_AT + 4, tableSize);
    WriteBytes(setup, head + CertificateTable(16));
    const long long length = (long long)head.size() + tableSize;
    std::filesystem::resize_file(setup, (uintmax_t)length);
    WriteBytes(folder.File("App.prc"), "APP");
    ClearMessageLog();
    EXPECT_EQ(-1, AppendFileRecord(setup.c_str(), folder.File("App.prc").c_str()));
    EXPECT_EQ((uintmax_t)length, std::filesystem::file_size(setup));
    std::ifstream in(setup, std::ios::binary);
    std::string start(head.size(), '\0');
    in.read(&start[0], (std::streamsize)start.size());
    EXPECT_TRUE(SameBytes(head, start));
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + setup + "\r\r\n \r\r\n", Log());
}
