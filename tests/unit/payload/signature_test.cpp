#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "builder/command_file.h"
#include "payload/pe_image.h"
#include "payload/record_writer.h"
#include "payload/scan.h"
#include "payload/signature.h"
#include "startup/run_mode.h"
#include "tests/unit/pe_fixture.h"
#include "tests/unit/test_support.h"

using namespace testing_support;
using namespace pe_fixture;

static const char kSignatureRemoved[] = "The signature of setup.exe was removed; sign the setup again.\r\r\n";

// Two records of 272 + 8 and 272 + 3 bytes: the signer pads 0 bytes after the first, 5
// after both, so each case below meets padding or none.
static const std::string kFirst = Written(REC_LICENSE, "", "Terms ok");
static const std::string kBoth = kFirst + Written(REC_FILE, "a.prc", "AAA");

TEST(PeImage, FindsOnlyACertificateTableThatFollowsTheProgramAndFitsTheFile)
{
    const std::string bare = PeStub();
    std::string inside = bare + kBoth;  // a table the program's own bytes would hold
    Put32(inside, SECURITY_ENTRY_AT, 0x400);
    Put32(inside, SECURITY_ENTRY_AT + 4, 16);
    std::string pastTheEnd = Signed(bare + kBoth);
    Put32(pastTheEnd, SECURITY_ENTRY_AT + 4, 1424);
    std::string noSecurityEntry = Signed(bare + kBoth);
    Put32(noSecurityEntry, DIRECTORY_COUNT_AT, 4);
    std::string notPe = Signed(bare + kBoth);
    notPe[PE_AT] = 'X';
    const long long recordsEnd = STUB_LENGTH + kBoth.size();
    const long long table = (recordsEnd + 7) / 8 * 8;
    // A header cut short: the table's start ends the walk at it, as the file's end would.
    const std::string cutHeader = Written(REC_FILE, "c.pdb", "CCC").substr(0, 100);
    const long long cutTable = (recordsEnd + 100 + 7) / 8 * 8;
    // A record whose header lies before the table and whose data runs across its start.
    std::string runAcross = bare + kBoth + Written(REC_FILE, "c.pdb", std::string(100, 'C'));
    Put32(runAcross, SECURITY_ENTRY_AT, (uint32_t)runAcross.size() - 16);
    Put32(runAcross, SECURITY_ENTRY_AT + 4, 16);
    std::string notAtTheEnd = Signed(bare + kBoth) + "x";
    const struct { const char *what; std::string file; long long end; } cases[] = {
        { "unsigned", bare + kBoth, recordsEnd },
        { "signed bare program", Signed(bare), STUB_LENGTH },
        { "signed setup, no padding", Signed(bare + kFirst), STUB_LENGTH + (long long)kFirst.size() },
        { "signed setup, padded", Signed(bare + kBoth), table },
        { "table inside the program's bytes", inside, (long long)inside.size() },
        { "table running past the end", pastTheEnd, (long long)pastTheEnd.size() },
        { "signed setup, its last header cut short", Signed(bare + kBoth + cutHeader), cutTable },
        { "a record's data runs across the table", runAcross, (long long)runAcross.size() },
        { "bytes after the table", notAtTheEnd, (long long)notAtTheEnd.size() },
        { "directory without the security entry", noSecurityEntry, (long long)noSecurityEntry.size() },
        { "no PE header", notPe, (long long)notPe.size() },
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        WriteBytes(folder.File("setup.exe"), c.file);
        OpenedFile setup(folder.File("setup.exe"));
        EXPECT_EQ(c.end, setup.Payload()->end) << c.what;
        EXPECT_EQ(c.end != (long long)c.file.size(), setup.payload.isSigned == 1) << c.what;
    }
}

TEST(PeImage, ComputesTheChecksumOfAnyLength)
{
    ScratchFolder folder;
    std::string file = Signed(PeStub() + kBoth);
    for (size_t length : { (size_t)STUB_LENGTH, file.size() - 1, file.size() }) {
        WriteBytes(folder.File("image.exe"), file.substr(0, length));
        OpenedFile image(folder.File("image.exe"));
        uint32_t checksum = 0;
        ASSERT_EQ(0, ComputePeChecksum(image.file, (long long)length, CHECKSUM_AT, &checksum));
        EXPECT_EQ(ReferencePeChecksum(file.substr(0, length)), checksum) << length << " bytes";
    }
}

TEST(SignedSetup, TheWalkStopsAtTheCertificateTable)
{
    ScratchFolder folder;
    // The table, read as a record, would be one more file of 16 bytes.
    const size_t tableSize = RECORD_HEADER_SIZE + 16;
    std::string file = Signed(PeStub() + kBoth + Written(REC_FILE, "b.pdb", "B"), tableSize);
    file.replace(file.size() - tableSize + 256, 8, Int32(16) + Int32(REC_FILE));
    WriteBytes(folder.File("setup.exe"), file);
    OpenedFile setup(folder.File("setup.exe"));
    FileList files;
    int count = 0;
    long long licence = 0;
    ClearMessageLog();
    ASSERT_EQ(0, ScanPayload(setup.Payload(), &files, &count, MAX_FILE_ENTRIES, &licence));
    ASSERT_EQ(2, count);
    EXPECT_STREQ("a.prc", files.entries[0].name);
    EXPECT_STREQ("b.pdb", files.entries[1].name);
    EXPECT_EQ(STUB_LENGTH, licence);
}

// A setup signed after an append was cut: the certificate's bytes must not complete the cut
// header into one more file, nor be installed as its data.
TEST(SignedSetup, ASetupSignedWithItsLastHeaderCutShortListsExactlyItsFiles)
{
    // The header starts 3 bytes past a multiple of 8: cut at 269 bytes it ends where the table
    // starts; cut at 270 the signer's padding would complete it.
    for (size_t cut : { 1, 100, 264, 269 }) {
        ScratchFolder folder;
        std::string file = Signed(PeStub() + kBoth + Written(REC_FILE, "c.pdb", "CCC").substr(0, cut));
        const size_t headerAt = STUB_LENGTH + kBoth.size();
        // Table bytes that, read as the rest of the header, make it a file of 16 bytes.
        if (cut <= 256)
            file.replace(headerAt + 256, 8, Int32(16) + Int32(REC_FILE));
        WriteBytes(folder.File("setup.exe"), file);
        OpenedFile setup(folder.File("setup.exe"));
        FileList files;
        int count = 0;
        long long licence = 0;
        ClearMessageLog();
        ASSERT_EQ(0, ScanPayload(setup.Payload(), &files, &count, MAX_FILE_ENTRIES, &licence)) << cut;
        ASSERT_EQ(1, count) << "a header cut at " << cut << " bytes";
        EXPECT_STREQ("a.prc", files.entries[0].name);
        EXPECT_EQ((long long)(headerAt + cut + 7) / 8 * 8, setup.Payload()->end) << cut;
        EXPECT_EQ(1, setup.payload.isSigned) << cut;
    }
}

TEST(SignedSetup, ASignedBareProgramIsTheBuilder)
{
    ScratchFolder folder;
    WriteBytes(folder.File("bare.exe"), Signed(PeStub()));
    WriteBytes(folder.File("setup.exe"), Signed(PeStub() + kFirst));
    EXPECT_EQ(1, IsBareStub(OpenedFile(folder.File("bare.exe")).Payload()));
    EXPECT_EQ(0, IsBareStub(OpenedFile(folder.File("setup.exe")).Payload()));
}

TEST(SignedSetup, AnAppendRemovesTheSignatureOnceAndFollowsTheLastRecord)
{
    // After the removal the program's bytes are the unsigned program's again, checksum too.
    for (const std::string &records : { std::string(), kFirst, kBoth }) {
        ScratchFolder folder;
        WriteBytes(folder.File("setup.exe"), Signed(PeStub() + records));
        WriteBytes(folder.File("App.prc"), "APP");
        std::string setup = folder.File("setup.exe");
        ClearMessageLog();
        EXPECT_EQ(0, AppendFileRecord(setup.c_str(), folder.File("App.prc").c_str()));
        EXPECT_EQ(0, AppendFileRecord(setup.c_str(), folder.File("App.prc").c_str()));
        EXPECT_TRUE(SameBytes(PeStub() + records + Written(REC_FILE, "App.prc", "APP") +
                                  Written(REC_FILE, "App.prc", "APP"),
                              ReadBytes(setup))) << records.size() << " bytes of records";
        EXPECT_EQ(std::string(kSignatureRemoved) + "App.prc (added)\r\r\nApp.prc (added)\r\r\n", Log());
    }
}

TEST(SignedSetup, ACommandFileLogsTheRemovalOnce)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Signed(PeStub() + kBoth));
    WriteBytes(folder.File("one.prc"), "ONE");
    WriteBytes(folder.File("commands.txt"), "~LICENSE\nL\n~ADD\none.prc\none.prc\n~INFORMATION\nI\n");
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    ClearMessageLog();
    int result = CompileCommandFile("setup.exe", "commands.txt");
    std::filesystem::current_path(before);
    EXPECT_EQ(0, result);
    EXPECT_TRUE(SameBytes(PeStub() + kBoth + Written(REC_LICENSE, "", "L\n") + Written(REC_FILE, "one.prc", "ONE") +
                              Written(REC_FILE, "one.prc", "ONE") + Written(REC_INFORMATION, "", "I\n"),
                          ReadBytes(folder.File("setup.exe"))));
    EXPECT_EQ(std::string(kSignatureRemoved) + "one.prc (added)\r\r\none.prc (added)\r\r\n", Log());
}

TEST(SignedSetup, AFailedAppendPutsTheSignedSetupBackByteForByte)
{
    std::string hundredFiles;
    for (int i = 0; i < MAX_FILE_ENTRIES; ++i)
        hundredFiles += Written(REC_FILE, "f" + std::to_string(i) + ".pdb", std::string(1, (char)i));
    const struct { const char *what; std::string records; const char *addName; const char *lastLine; } cases[] = {
        { "file to add missing", kBoth, "missing.prc", " \r\r\n" },
        { "a hundred files already", hundredFiles, "App.prc", "A setup holds at most 100 files.\r\r\n" },
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        const std::string before = Signed(PeStub() + c.records);
        WriteBytes(folder.File("setup.exe"), before);
        WriteBytes(folder.File("App.prc"), "APP");
        ClearMessageLog();
        EXPECT_EQ(-1, AppendFileRecord(folder.File("setup.exe").c_str(), folder.File(c.addName).c_str())) << c.what;
        EXPECT_TRUE(SameBytes(before, ReadBytes(folder.File("setup.exe")))) << c.what;
        EXPECT_EQ(0u, Log().find("Packwright Error - Could not open file.\r\r\n")) << c.what;
        EXPECT_EQ(Log().size() - strlen(c.lastLine), Log().rfind(c.lastLine)) << c.what;
        EXPECT_EQ(std::string::npos, Log().find("signature")) << c.what;
    }

    // A text record that did not reach the disk whole.
    ScratchFolder folder;
    const std::string before = Signed(PeStub() + kBoth);
    WriteBytes(folder.File("setup.exe"), before);
    SetupAppend append;
    ClearMessageLog();
    ASSERT_EQ(0, BeginAppend(folder.File("setup.exe").c_str(), &append));
    EXPECT_EQ(0, AppendTextRecord(&append, REC_INFORMATION, "info", 4));
    EXPECT_EQ(-1, FinishAppend(&append, 0));
    EXPECT_TRUE(SameBytes(before, ReadBytes(folder.File("setup.exe"))));
    EXPECT_EQ("", Log());
}

TEST(SignedSetup, ANewSetupFromASignedProgramIsTheUnsignedProgram)
{
    ScratchFolder folder;
    WriteBytes(folder.File("packwright.exe"), Signed(PeStub()));
    WriteBytes(folder.File("App.prc"), "APP");
    {
        OpenedFile program(folder.File("packwright.exe"));
        ASSERT_EQ(0, WriteUnsignedCopy(program.file, folder.File("setup.exe").c_str()));
    }
    EXPECT_TRUE(SameBytes(PeStub(), ReadBytes(folder.File("setup.exe"))));
    ClearMessageLog();
    EXPECT_EQ(0, AppendFileRecord(folder.File("setup.exe").c_str(), folder.File("App.prc").c_str()));
    EXPECT_TRUE(SameBytes(PeStub() + Written(REC_FILE, "App.prc", "APP"), ReadBytes(folder.File("setup.exe"))));
    EXPECT_EQ("App.prc (added)\r\r\n", Log()) << "the new setup was never signed";
    EXPECT_EQ(std::vector<std::string>({ "App.prc", "packwright.exe", "setup.exe" }),
              [&] {
                  std::vector<std::string> names;
                  for (const auto &entry : std::filesystem::directory_iterator(folder.path))
                      names.push_back(entry.path().filename().string());
                  std::sort(names.begin(), names.end());
                  return names;
              }()) << "no temporary file is left";
}

// The realistic case: a signed setup cut back to where its table started, its entry still set.
TEST(SignedSetup, AnAppendClearsAnEntryThatDescribesNoTableOfTheFile)
{
    const std::string records = kBoth;
    std::string pastTheEnd = PeStub() + records;
    Put32(pastTheEnd, SECURITY_ENTRY_AT, (uint32_t)pastTheEnd.size() + 100);
    Put32(pastTheEnd, SECURITY_ENTRY_AT + 4, 1416);
    std::string inTheProgram = PeStub() + records;  // the program's own business: left alone
    Put32(inTheProgram, SECURITY_ENTRY_AT, 0x400);
    Put32(inTheProgram, SECURITY_ENTRY_AT + 4, 16);
    const struct { const char *what; std::string before; std::string program; const char *removed; } cases[] = {
        { "entry past the end", pastTheEnd, PeStub(), kSignatureRemoved },
        { "table inside the program's bytes", inTheProgram, inTheProgram.substr(0, STUB_LENGTH), "" },
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        WriteBytes(folder.File("setup.exe"), c.before);
        WriteBytes(folder.File("good.pdb"), "GOOD");
        ClearMessageLog();
        EXPECT_EQ(0, AppendFileRecord(folder.File("setup.exe").c_str(), folder.File("good.pdb").c_str())) << c.what;
        EXPECT_TRUE(SameBytes(c.program + records + Written(REC_FILE, "good.pdb", "GOOD"),
                              ReadBytes(folder.File("setup.exe")))) << c.what;
        EXPECT_EQ(std::string(c.removed) + "good.pdb (added)\r\r\n", Log()) << c.what;
    }
}

// A setup an append left with such an entry: the entry now names bytes of its last record,
// which the walk reaches, so they are records and not a certificate table.
TEST(SignedSetup, ATableWhereTheWalkReachesRecordsIsNoTable)
{
    std::string file = PeStub() + kBoth;
    Put32(file, SECURITY_ENTRY_AT, (uint32_t)file.size() + 100);
    Put32(file, SECURITY_ENTRY_AT + 4, 16);
    file += Written(REC_FILE, "good.pdb", "GOOD");
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), file);
    OpenedFile setup(folder.File("setup.exe"));
    EXPECT_EQ((long long)file.size(), setup.Payload()->end);
    EXPECT_EQ(0, setup.payload.isSigned);
    FileList files;
    int count = 0;
    long long licence = 0;
    ASSERT_EQ(0, ScanPayload(setup.Payload(), &files, &count, MAX_FILE_ENTRIES, &licence));
    ASSERT_EQ(2, count);
    EXPECT_STREQ("good.pdb", files.entries[1].name);
}
