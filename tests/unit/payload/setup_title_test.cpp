#include <gtest/gtest.h>

#include <string.h>

#include "builder/command_file.h"
#include "payload/branding.h"
#include "payload/setup_title.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

namespace {

// Compiles `commands` into a bare setup (or the one already there); returns what was appended.
struct TitledSetup {
    ScratchFolder folder;
    int failed = -1;
    std::string Compile(const std::string &commands)
    {
        ClearMessageLog();
        WriteBytes(folder.File("commands.txt"), commands);
        if (!std::filesystem::exists(folder.File("setup.exe")))
            WriteBytes(folder.File("setup.exe"), Stub());
        EXPECT_EQ(0, CompileCommandFileReported(folder.File("setup.exe").c_str(), folder.File("commands.txt").c_str(),
                                                nullptr, &failed));
        return ReadBytes(folder.File("setup.exe")).substr(STUB_LENGTH);
    }
};

// A setup made of Stub() and `payload`, opened.
struct OpenedSetupFile {
    ScratchFolder folder;
    std::unique_ptr<OpenedFile> file;
    SetupPayload payload;
    explicit OpenedSetupFile(const std::string &records)
    {
        WriteBytes(folder.File("setup.exe"), Stub() + records);
        file.reset(new OpenedFile(folder.File("setup.exe")));
        EXPECT_EQ(0, OpenPayload(file->file, &payload));
    }
};

}  // namespace

TEST(TitleKeyword, WritesTheRestOfItsLineAsOneRecordAfterTheOthers)
{
    TitledSetup setup;
    std::string payload = setup.Compile("~TITLE \t Hello World 2.1  \r\nignored\n~LICENSE\nL\n");
    EXPECT_TRUE(SameBytes(Written(REC_LICENSE, "", "L\n") + Written(REC_TITLE, "", "Hello World 2.1"), payload));
    EXPECT_EQ(0, setup.failed);
    EXPECT_EQ("", Log());
}

TEST(TitleKeyword, ALaterLineReplacesAnEarlierOneAndAWrongOneWritesNoTitle)
{
    const struct {
        const char *what;
        std::string commands;
        std::string payload;
        int failed;
        std::string log;
    } cases[] = {
        { "the later one", "~TITLE First\n~TITLE Second\n", Written(REC_TITLE, "", "Second"), 0, "" },
        { "none on its line", "~TITLE   \n", "", 1, "~TITLE needs the setup's title on its line.\r\r\n" },
        { "a control character", "~TITLE Tab\x01here\n", "", 1,
          "Title refused: a title is 1 to 255 characters on one line.\r\r\n" },
        { "256 characters", "~TITLE " + std::string(256, 't') + "\n", "", 1,
          "Title refused: a title is 1 to 255 characters on one line.\r\r\n" },
        { "255 characters", "~TITLE " + std::string(255, 't') + "\n", Written(REC_TITLE, "", std::string(255, 't')), 0,
          "" },
    };
    for (const auto &c : cases) {
        TitledSetup setup;
        EXPECT_TRUE(SameBytes(c.payload, setup.Compile(c.commands))) << c.what;
        EXPECT_EQ(c.failed, setup.failed) << c.what;
        EXPECT_EQ(c.log, Log()) << c.what;
    }
}

TEST(TitleKeyword, ASetupHoldsOneTitle)
{
    TitledSetup setup;
    setup.Compile("~TITLE First\n");
    std::string payload = setup.Compile("~TITLE Second\n~INFORMATION\nI\n");
    EXPECT_TRUE(SameBytes(Written(REC_TITLE, "", "First") + Written(REC_INFORMATION, "", "I\n"), payload));
    EXPECT_EQ(1, setup.failed);
    EXPECT_EQ("The setup has a title already; a setup holds one title.\r\r\n", Log());
}

TEST(TitleKeyword, SaysWhenACharacterOfAUtf8TitleBecameAQuestionMark)
{
    TitledSetup setup;
    std::string payload = setup.Compile("\xEF\xBB\xBF~TITLE Caf\xC3\xA9 \xE2\x98\x83\n");
    EXPECT_TRUE(SameBytes(Written(REC_TITLE, "", "Caf\xE9 ?"), payload));
    EXPECT_EQ("~TITLE text: characters with no Windows-1252 spelling were stored as '?'.\r\r\n", Log());
}

// What list and verify say of a title record is the installer's own verdict: the record
// LoadTitle takes is the one judged used, and every other says why not.
TEST(JudgeTitleRecord, AgreesWithWhatTheInstallerLoads)
{
    std::string damaged = Written(REC_TITLE, "", "Hello");
    damaged[RECORD_HEADER_SIZE + 1] ^= 1;
    const struct {
        const char *what;
        std::string first;
        int use;
    } cases[] = {
        { "a title", Written(REC_TITLE, "", "Hello"), TITLE_USED },
        { "without a checksum", Record(REC_TITLE, "", "Hello"), TITLE_USED },
        { "empty", Written(REC_TITLE, "", ""), TITLE_WRONG_LENGTH },
        { "256 bytes", Written(REC_TITLE, "", std::string(256, 'x')), TITLE_WRONG_LENGTH },
        { "a NUL", Written(REC_TITLE, "", std::string("He\0lo", 5)), TITLE_WRONG_BYTES },
        { "a line feed", Written(REC_TITLE, "", "He\nlo"), TITLE_WRONG_BYTES },
        { "checksum", damaged, TITLE_DAMAGED },
    };
    for (const auto &c : cases) {
        // A second, sound record after the first never counts.
        const std::string second = Written(REC_TITLE, "", "Later");
        OpenedSetupFile setup(Written(REC_FILE, "a.prc", "A") + c.first + second);
        const long long firstAt = STUB_LENGTH + RECORD_HEADER_SIZE + 1;
        SetupRecordHeader header;
        char title[TITLE_SIZE] = "junk";
        ASSERT_EQ(0, ReadRecordHeader(&setup.payload, firstAt, &header));
        EXPECT_EQ(c.use, JudgeTitleRecord(&setup.payload, firstAt, &header, title)) << c.what;
        EXPECT_STREQ(c.use == TITLE_USED ? "Hello" : "", title) << c.what;
        const long long secondAt = firstAt + (long long)c.first.size();
        ASSERT_EQ(0, ReadRecordHeader(&setup.payload, secondAt, &header));
        EXPECT_EQ(TITLE_NOT_FIRST, JudgeTitleRecord(&setup.payload, secondAt, &header, NULL)) << c.what;
        EXPECT_EQ(c.use == TITLE_USED ? 0 : -1, LoadTitle(&setup.payload, title)) << c.what;
        EXPECT_STREQ(c.use == TITLE_USED ? "Hello" : "", title) << c.what;
    }
}

TEST(LoadTitle, ATitleCutShortByTheEndIsNotShown)
{
    OpenedSetupFile setup(Record(REC_TITLE, "", "Hello World").substr(0, RECORD_HEADER_SIZE + 5));
    char title[TITLE_SIZE];
    EXPECT_EQ(-1, LoadTitle(&setup.payload, title));
    EXPECT_STREQ("", title);
}

// Installers that know no title walk over its record: the files, the licence and the
// banner and lines after it are found as in a setup without one.
TEST(TitleRecord, IsPassedOverByTheWalkAndTheReadersOfTheOtherRecords)
{
    const std::string lines = Int32(BRANDING_LINES) + std::string("by Ann") + std::string(250, '\0') +
                              std::string(BRANDING_LINE_SIZE, '\0');
    OpenedSetupFile setup(Written(REC_TITLE, "", "Hello") + Written(REC_LICENSE, "", "L\n") +
                          Written(REC_FILE, "a.prc", "A") + Written(REC_BRANDING, "", lines));
    FileList files;
    int count = 0;
    long long licenceOffset = -1;
    EXPECT_EQ(0, ScanPayload(&setup.payload, &files, &count, MAX_FILE_ENTRIES, &licenceOffset));
    EXPECT_EQ(1, count);
    EXPECT_STREQ("a.prc", files.entries[0].name);
    EXPECT_EQ(STUB_LENGTH + RECORD_HEADER_SIZE + 5, licenceOffset);
    Branding branding;
    ASSERT_EQ(0, LoadBranding(&setup.payload, &branding));
    EXPECT_STREQ("by Ann", branding.notice);
    FreeBranding(&branding);
    long long walkEnd;
    EXPECT_EQ(WALK_AT_END, VisitPayload(&setup.payload, [](void *, long long, const SetupRecordHeader *) { return 0; },
                                        NULL, &walkEnd));
}
