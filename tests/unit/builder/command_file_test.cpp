#include <gtest/gtest.h>

#include <stdio.h>

#include <string.h>

#include "builder/command_file.h"
#include "payload/record_writer.h"
#include "payload/setup_format.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

TEST(LookupKeyword, MatchesWholeCaseSensitiveKeywordsOnly)
{
    const struct { const char *token; int value; } cases[] = {
        { "~LICENSE", 1 }, { "~INFORMATION", 2 }, { "~AGREE", 3 }, { "~ADD", 4 },
        { "~BANNER", 5 }, { "~NOTICE", 6 },
        { "~ADDX", -1 }, { "~add", -1 }, { "~ADD ", -1 }, { "", -1 }, { "~BANNERS", -1 }, { "~Notice", -1 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.value, LookupKeyword(c.token)) << c.token;
        EXPECT_STREQ(c.value > 0 ? c.token : nullptr, KeywordOf(c.value)) << c.token;
    }
}

// Every line ReadCommandLine gives for `bytes`: its classification and content.
static std::vector<std::pair<int, std::string>> ReadAll(const std::string &bytes)
{
    ScratchFolder folder;
    WriteBytes(folder.File("commands.txt"), bytes);
    static CommandReader reader;
    EXPECT_EQ(0, OpenCommandReader(folder.File("commands.txt").c_str(), &reader));
    std::vector<std::pair<int, std::string>> lines;
    int current;
    while ((current = ReadCommandLine(&reader)) != COMMAND_END)
        lines.push_back({ current, reader.line });
    CloseCommandReader(&reader);
    return lines;
}

TEST(ReadCommandLine, ReadsAsTextModeDoes)
{
    using Lines = std::vector<std::pair<int, std::string>>;
    const int T = COMMAND_TEXT;
    EXPECT_EQ((Lines{ { 1, "  ~LICENSE extra\n" }, { T, "text\n" }, { T, "\n" }, { 4, "~ADD" } }),
              ReadAll("  ~LICENSE extra\r\ntext\r\n\r\n~ADD"));
    EXPECT_EQ((Lines{ { T, "a\rb\n" }, { T, "c\r" } }), ReadAll("a\rb\r\nc\r"));
    EXPECT_EQ((Lines{ { 2, "~INFORMATION\n" }, { T, "before" } }),
              ReadAll("~INFORMATION\nbefore\x1a~ADD\nafter\n"));
}

TEST(ReadCommandLine, SplitsLongLinesInto511CharacterPieces)
{
    std::string longLine = std::string(511, 'a') + "~ADD\n";
    auto lines = ReadAll(longLine);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(std::string(511, 'a'), lines[0].second);
    EXPECT_EQ(4, lines[1].first) << "the second piece is a line of its own";
}

TEST(ReadCommandLine, ANulEndsTheLinesContent)
{
    auto lines = ReadAll(std::string("~ADD\0 ignored\nnext\n", 19));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(4, lines[0].first);
    EXPECT_EQ("~ADD", lines[0].second);
    EXPECT_EQ("next\n", lines[1].second);
}

TEST(ReadCommandText, CountsAUtf8PieceInCharactersAndKeepsTheSpelling)
{
    // 510 letters and a two-byte character are one piece of 511 characters, as the same
    // line saved in Windows-1252 is: the ~ADD after it starts a line of its own either way.
    ScratchFolder folder;
    WriteBytes(folder.File("commands.txt"), std::string(510, 'a') + "\xc5\x91~ADD \xc3\xa9.prc\n");
    static CommandReader reader;
    ASSERT_EQ(0, OpenCommandReader(folder.File("commands.txt").c_str(), &reader));
    EXPECT_EQ(COMMAND_TEXT, ReadCommandLine(&reader));
    EXPECT_EQ(std::string(510, 'a') + "?", reader.line);
    EXPECT_EQ(std::string(510, 'a') + "\xc5\x91", reader.source);
    EXPECT_EQ(4, ReadCommandLine(&reader));
    EXPECT_STREQ("~ADD \xe9.prc\n", reader.line);
    EXPECT_STREQ("~ADD \xc3\xa9.prc\n", reader.source);
    EXPECT_EQ(COMMAND_END, ReadCommandLine(&reader));
    CloseCommandReader(&reader);
}

struct Compiled {
    int result;
    std::string setup;
    std::string log;
};

// Compiles `commands` in a scratch folder holding the files given (name, bytes) and a
// setup that starts as the stub (unless startWithStub is false).
static Compiled Compile(const std::string &commands,
                        const std::vector<std::pair<std::string, std::string>> &files = {},
                        bool startWithStub = true)
{
    ScratchFolder folder;
    // By the UTF-8 name, which Windows spells wide.
    for (const auto &file : files)
        std::ofstream(std::filesystem::u8path(folder.File(file.first)), std::ios::binary) << file.second;
    if (startWithStub)
        WriteBytes(folder.File("setup.exe"), Stub());
    WriteBytes(folder.File("commands.txt"), commands);
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    ClearMessageLog();
    Compiled compiled;
    compiled.result = CompileCommandFile("setup.exe", "commands.txt");
    std::filesystem::current_path(before);
    compiled.setup = std::filesystem::exists(folder.File("setup.exe")) ? ReadBytes(folder.File("setup.exe")) : "<none>";
    compiled.log = Log();
    return compiled;
}

TEST(CompileCommandFile, AMarkNoLongerHidesTheFirstKeyword)
{
    Compiled c = Compile("\xef\xbb\xbf~LICENSE\r\nterms\r\n");
    EXPECT_EQ(Stub() + Written(REC_LICENSE, "", "terms\n"), c.setup);
}

// After the mark the file is UTF-8 whatever follows: a stray byte is a '?' of its own line,
// said of as any other, and the mark is no text.
TEST(CompileCommandFile, AStrayByteAfterTheMarkLeavesTheFileUtf8)
{
    Compiled c = Compile("\xef\xbb\xbf\x80\n~LICENSE\nCaf\xc3\xa9\n~INFORMATION\n\x80 \xc3\xa9\n");
    EXPECT_EQ(Stub() + Written(REC_LICENSE, "", "Caf\xe9\n") + Written(REC_INFORMATION, "", "? \xe9\n"), c.setup);
    EXPECT_EQ("~INFORMATION text: characters with no Windows-1252 spelling were stored as '?'.\r\r\n", c.log);
}

TEST(CompileCommandFile, AppendsSectionsInOrder)
{
    Compiled c = Compile("ignored before any keyword\n"
                         "~LICENSE\nLine one\r\n\r\n  indented\n"
                         "~AGREE\nagree text leaves no trace\n"
                         "~ADD\n  one.prc  two.prc\n\n~ADDX is text\n"
                         "~INFORMATION\nlast line without feed",
                         { { "one.prc", "ONE" }, { "two.prc", "TWO" }, { "~ADDX", "X" } });
    EXPECT_EQ(0, c.result);
    EXPECT_EQ(Stub() + Written(REC_LICENSE, "", "Line one\n\n  indented\n") + Written(REC_FILE, "one.prc", "ONE") +
                  Written(REC_FILE, "~ADDX", "X") + Written(REC_INFORMATION, "", "last line without feed"),
              c.setup);
    EXPECT_EQ("one.prc (added)\r\r\n~ADDX (added)\r\r\n", c.log);
}

TEST(CompileCommandFile, EdgeCasesOfSections)
{
    const struct { const char *what; std::string commands; std::string payload; } cases[] = {
        { "no keyword lines", "just text\n", "" },
        { "licence directly followed by ~ADD", "~LICENSE\n~ADD\n", Written(REC_LICENSE, "", "") },
        { "empty line starts the text", "~LICENSE\n\nx\n", Written(REC_LICENSE, "", "\nx\n") },
        { "Ctrl-Z before ~ADD", "~INFORMATION\ni\n\x1a~ADD\nfile.prc\n", Written(REC_INFORMATION, "", "i\n") },
        { "sections repeat", "~INFORMATION\na\n~INFORMATION\nb\n",
          Written(REC_INFORMATION, "", "a\n") + Written(REC_INFORMATION, "", "b\n") },
    };
    for (const auto &c : cases) {
        Compiled compiled = Compile(c.commands, { { "file.prc", "F" } });
        EXPECT_EQ(0, compiled.result) << c.what;
        EXPECT_EQ(Stub() + c.payload, compiled.setup) << c.what;
    }
}

TEST(CompileCommandFile, KeepsOnlyLinesThatStillFitTheSectionText)
{
    std::string commands = "~LICENSE\n";
    std::string kept;
    for (int i = 0; i < 90; ++i) {
        std::string line = std::string(59, 'a' + i % 26) + "\n";
        commands += line;
        if (i < 83)
            kept += line;
    }
    commands += "short\n";  // 6 bytes still fit the 20 left
    Compiled c = Compile(commands);
    EXPECT_EQ(Stub() + Written(REC_LICENSE, "", kept + "short\n"), c.setup);
}

TEST(CompileCommandFile, AFileThatCannotBeAddedEndsItsSectionOnly)
{
    Compiled c = Compile("~ADD\nmissing.prc\nafter.prc\n~ADD\nagain.prc\n",
                         { { "after.prc", "A" }, { "again.prc", "G" } });
    EXPECT_EQ(0, c.result);
    EXPECT_EQ(Stub() + Written(REC_FILE, "again.prc", "G"), c.setup);
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\nmissing.prc\r\r\n \r\r\nagain.prc (added)\r\r\n", c.log);
}

TEST(CompileCommandFile, ASetupThatNamesNoFileIsCreated)
{
    EXPECT_EQ(Written(REC_LICENSE, "", "L\n"), Compile("~LICENSE\nL\n", {}, false).setup);
    EXPECT_EQ("", Compile("~ADD\nmissing.prc\n", {}, false).setup);
}

TEST(CompileCommandFile, PassesNamesWithBytesAbove127Whole)
{
    // A cut token would name no file. The command file is UTF-8, so the name is opened as
    // spelt there, on Windows by its wide name, and stored in Windows-1252.
    const std::string name = "Caf\xc3\xa9\xe2\x82\xac.prc";
    Compiled c = Compile("~ADD\n" + name + "\n", { { name, "C" } });
    EXPECT_EQ(Stub() + Written(REC_FILE, "Caf\xe9\x80.prc", "C"), c.setup);
    EXPECT_EQ((HostLogsUtf8() ? name : "Caf\xe9\x80.prc") + " (added)\r\r\n", c.log);
}

// Command files as editors save them today, each compiled to the same Windows-1252 records.
TEST(CompileCommandFile, StoresTextsOfAUtf8FileInWindows1252)
{
    const std::string licence = "Caf\xe9 \x85 \x80" "5\n";  // "Café … €5" as the installer shows it
    const struct { const char *what; std::string commands; } cases[] = {
        { "UTF-8 with the byte-order mark", "\xef\xbb\xbf~LICENSE\r\nCaf\xc3\xa9 \xe2\x80\xa6 \xe2\x82\xac""5\r\n" },
        { "UTF-8 without it", "~LICENSE\nCaf\xc3\xa9 \xe2\x80\xa6 \xe2\x82\xac""5\n" },
        { "Windows-1252, read byte for byte", "~LICENSE\n" + licence },
        { "a mark alone is enough", "\xef\xbb\xbf~LICENSE\nCaf\xe9 \x85 \x80""5\n" },
    };
    for (const auto &c : cases) {
        Compiled compiled = Compile(c.commands);
        const std::string expected =
            std::string(c.what).find("alone") != std::string::npos ? "Caf? ? ?5\n" : licence;
        EXPECT_EQ(Stub() + Written(REC_LICENSE, "", expected), compiled.setup) << c.what;
    }
    // The first three convert whole and add nothing to the report.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ("", Compile(cases[i].commands).log) << cases[i].what;
}

TEST(CompileCommandFile, SaysOnceForATextThatACharacterBecameAQuestionMark)
{
    // U+0151 has no Windows-1252 byte and gets no best fit; neither does U+0081.
    Compiled c = Compile("~LICENSE\nPet\xc5\x91" "fi\nC1 \xc2\x81\n~INFORMATION\nplain \xc3\xa9\n"
                         "~INFORMATION\n\xc5\x91\n");
    EXPECT_EQ(Stub() + Written(REC_LICENSE, "", "Pet?fi\nC1 ?\n") + Written(REC_INFORMATION, "", "plain \xe9\n") +
                  Written(REC_INFORMATION, "", "?\n"),
              c.setup);
    EXPECT_EQ("~LICENSE text: characters with no Windows-1252 spelling were stored as '?'.\r\r\n"
              "~INFORMATION text: characters with no Windows-1252 spelling were stored as '?'.\r\r\n",
              c.log);
}

// The note is said of what is stored only: not of a character after a NUL, which ends the
// stored line, past the 255 characters a ~NOTICE line keeps, or in a ~NOTICE a later one
// replaced.
TEST(CompileCommandFile, SaysOfAQuestionMarkOnlyWhereOneIsStored)
{
    const std::string o = "\xc5\x91";  // U+0151, which Windows-1252 cannot spell
    const std::string nul(1, '\0');
    const std::string licenceNote = "~LICENSE text: characters with no Windows-1252 spelling were stored as '?'.\r\r\n";
    const std::string noticeNote = "~NOTICE text: characters with no Windows-1252 spelling were stored as '?'.\r\r\n";
    const struct { const char *what; std::string commands; std::string log; } cases[] = {
        { "after a NUL", "~LICENSE\nstored" + nul + o + "\n", "" },
        { "before a NUL", "~LICENSE\nst" + o + "red" + nul + o + "\n", licenceNote },
        { "past a notice line's cut", "~NOTICE\n" + std::string(255, 'n') + o + "\n", "" },
        { "the last character a notice line keeps", "~NOTICE\n" + std::string(254, 'n') + o + "\n", noticeNote },
        { "in a notice replaced", "~NOTICE\n" + o + "\n~NOTICE\nplain\n", "" },
        { "in the notice that stays", "~NOTICE\nplain\n~NOTICE\nweb\n" + o + "\n", noticeNote },
        { "on a notice's third line", "~NOTICE\nnotice\nweb\n" + o + "\n", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.log, Compile(c.commands).log) << c.what;
}

TEST(CompileCommandFile, RefusesAUtf8NameWithoutAWindows1252Spelling)
{
    const std::string name = "Pet\xc5\x91" "fi.prc";
    Compiled c = Compile("~ADD\n" + name + "\n", { { name, "P" } });
    EXPECT_EQ(Stub(), c.setup);
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + (HostLogsUtf8() ? name : "Pet?fi.prc") +
                  "\r\r\n \r\r\nThe file's name cannot be spelt in Windows-1252, the code page of record names.\r\r\n",
              c.log);
}
TEST(CompileCommandFileReported, CountsEachRecordThatCouldNotBeAppended)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub());
    WriteBytes(folder.File("a.prc"), "a");
    WriteBytes(folder.File("commands.txt"), "~LICENSE\nL\n~ADD\n" + folder.File("a.prc") +
                                                "\nmissing.prc\nskipped.prc\n~ADD\nalso-missing.pdb\n~INFORMATION\nI\n");
    const struct { std::string setup; int failed; } cases[] = {
        { folder.File("setup.exe"), 3 },            // two files ending their sections, one skipped
        { folder.File("no/such/setup.exe"), 6 },    // the setup never opens: every record fails
    };
    for (const auto &c : cases) {
        int failed = -1;
        ClearMessageLog();
        EXPECT_EQ(0, CompileCommandFileReported(c.setup.c_str(), folder.File("commands.txt").c_str(), nullptr, &failed));
        EXPECT_EQ(c.failed, failed) << c.setup;
    }
    WriteBytes(folder.File("clean.txt"), "~LICENSE\nL\n~ADD\n" + folder.File("a.prc") + "\n");
    int failed = -1;
    EXPECT_EQ(0, CompileCommandFileReported(folder.File("setup.exe").c_str(), folder.File("clean.txt").c_str(), nullptr, &failed));
    EXPECT_EQ(0, failed);
    EXPECT_EQ(-1, CompileCommandFileReported(folder.File("setup.exe").c_str(), folder.File("none.txt").c_str(), nullptr, &failed));
}

// Every call a compile makes to its report, one line each.
struct ReportLines {
    std::vector<std::string> lines;
};

static void ReportSetup(void *context, const SetupAppend *append)
{
    ((ReportLines *)context)->lines.push_back("setup failure " + std::to_string(append->failure));
}

static void ReportText(void *context, int type, int length, int outcome, const SetupAppend *)
{
    ((ReportLines *)context)->lines.push_back("text " + std::to_string(type) + " " + std::to_string(length) +
                                              " " + std::to_string(outcome));
}

static void ReportFile(void *context, const char *filePath, int, int outcome, const SetupAppend *append)
{
    std::string line = std::string("file ") + filePath + " " + std::to_string(outcome);
    line += outcome == 0 ? " " + std::string(LastAddedName(append)) + " " + std::to_string(append->lastLength)
                         : " failure " + std::to_string(append->failure);
    ((ReportLines *)context)->lines.push_back(line);
}

static void ReportSkipped(void *context, const char *filePath, const SetupAppend *unwritable)
{
    ((ReportLines *)context)->lines.push_back(std::string("skipped ") + filePath +
                                              (unwritable ? " unwritable " + std::to_string(unwritable->failure) : ""));
}

static void ReportBanner(void *context, const char *path, int read, int systemError, const BitmapSize *size)
{
    std::string line = std::string("banner ") + (path ? path : "(none)") + " " + std::to_string(read);
    if (path && read == -1)
        line += " error " + std::to_string(systemError);
    if (read == -3)
        line += " " + std::to_string(size->width) + " x " + std::to_string(size->height);
    ((ReportLines *)context)->lines.push_back(line);
}

TEST(CompileCommandFileReported, AndItsCheckTakeTheSameStepsAndOnlyTheCompileWrites)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub());
    WriteBytes(folder.File("a.prc"), "abc");
    WriteBytes(folder.File("commands.txt"), "~LICENSE\nL\n~ADD\n" + folder.File("a.prc") + "\n" +
                                                folder.File("missing.prc") + "\n  " + folder.File("b.prc") +
                                                " x\n\n~ADD\n" + folder.File("a.prc") + "\n~BANNER " +
                                                folder.File("a.prc") + "\n~BANNER " + folder.File("missing.bmp") +
                                                "\n~BANNER\n");
    // Each refused banner is told; together they keep the one record of banner and lines out.
    const std::vector<std::string> expected = {
        "text 1 2 0",
        "file " + folder.File("a.prc") + " 0 a.prc 3",
        "file " + folder.File("missing.prc") + " -1 failure " + std::to_string(APPEND_SYSTEM),
        "skipped " + folder.File("b.prc"),
        "file " + folder.File("a.prc") + " 0 a.prc 3",
        "banner " + folder.File("a.prc") + " -2",
        "banner " + folder.File("missing.bmp") + " -1 error 2",  // ENOENT, and ERROR_FILE_NOT_FOUND on Windows
        "banner (none) -1",
    };
    for (const char *setup : { "compile", "check" }) {
        ReportLines report;
        CompileReport calls = { &report, ReportSetup, ReportText, ReportFile, ReportSkipped, ReportBanner, NULL };
        std::string setupPath = folder.File("setup.exe");
        int failed = -1;
        ClearMessageLog();
        EXPECT_EQ(0, CompileCommandFileReported(strcmp(setup, "check") == 0 ? nullptr : setupPath.c_str(),
                                                folder.File("commands.txt").c_str(), &calls, &failed));
        EXPECT_EQ(expected, report.lines) << setup;
        EXPECT_EQ(3, failed) << setup;
    }
    EXPECT_EQ(Stub() + Written(REC_LICENSE, "", "L\n") + Written(REC_FILE, "a.prc", "abc") +
                  Written(REC_FILE, "a.prc", "abc"), ReadBytes(folder.File("setup.exe")))
        << "the compile wrote once, the check not at all";

    // A setup that cannot be opened: each file of the section is named with it.
    ReportLines report;
    CompileReport calls = { &report, ReportSetup, ReportText, ReportFile, ReportSkipped, ReportBanner, NULL };
    WriteBytes(folder.File("files.txt"), "~ADD\none.prc\ntwo.prc\n");
    int failed = -1;
    EXPECT_EQ(0, CompileCommandFileReported(folder.File("no/such/setup.exe").c_str(),
                                            folder.File("files.txt").c_str(), &calls, &failed));
    const std::string unwritable = " unwritable " + std::to_string(APPEND_SYSTEM);
    EXPECT_EQ((std::vector<std::string>{ "setup failure " + std::to_string(APPEND_SYSTEM), "skipped one.prc" + unwritable,
                                         "skipped two.prc" + unwritable }), report.lines);
    EXPECT_EQ(2, failed);
}

TEST(CompileCommandFile, AnUnopenableCommandFileFails)
{
    ClearMessageLog();
    EXPECT_EQ(-1, CompileCommandFile("setup.exe", "no/such/commands.txt"));
}

// Some systems open a folder as a file whose reads fail; it is no command file either.
TEST(CompileCommandFile, AFolderAsTheCommandFileFails)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub());
    std::filesystem::create_directory(folder.File("commands"));
    ClearMessageLog();
    EXPECT_EQ(-1, CompileCommandFile(folder.File("setup.exe").c_str(), folder.File("commands").c_str()));
    EXPECT_EQ(Stub(), ReadBytes(folder.File("setup.exe")));
}

TEST(CompileCommandFile, AnUnopenableSetupSkipsTheTextSectionAndGoesOn)
{
    ScratchFolder folder;
    WriteBytes(folder.File("commands.txt"), "~LICENSE\nlicence\n~ADD\nx.prc\n~INFORMATION\ninfo\n");
    std::string setup = folder.File("missing-folder") + "/setup.exe";
    ClearMessageLog();
    EXPECT_EQ(0, CompileCommandFile(setup.c_str(), folder.File("commands.txt").c_str()));
    const std::string failure = "Packwright Error - Could not open file.\r\r\n" + setup + "\r\r\n \r\r\n";
    EXPECT_EQ(failure + failure + failure, Log()) << "once per section, the ~ADD line's own included";
}
