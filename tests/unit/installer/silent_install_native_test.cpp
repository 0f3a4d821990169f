#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "installer/silent_install.h"
#include "payload/byte_copy.h"
#include "startup/run_mode.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/install_checks.h"
#include "tests/unit/failure_sweep.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// A setup run with a command line, against a fake Palm Desktop of two users. Natively the
// installer's "\install\" is part of the file names it writes beside the user's folder.
struct SilentFixture : ::testing::Test {
    ScratchFolder folder;
    void SetUp() override
    {
        ResetFakeDialogs();
        ResetFakePalmDesktop();
        FakeHostFailCall(0);
        g_fakePalmDesktop.users = { { "Ann Lee", folder.File("ann") }, { "Bob", folder.File("bob") } };
    }
    int Run(const std::string &payload, const std::string &tail)
    {
        WriteBytes(folder.File("setup.exe"), Stub() + payload);
        g_fakeOwnPath = folder.File("setup.exe");
        return RunProgram(tail.c_str());
    }
    std::string Installed(const std::string &user, const std::string &name)
    {
        std::string path = folder.File(user) + "\\install\\" + name;
        return std::filesystem::exists(path) ? ReadBytes(path) : "<none>";
    }
    std::string LogFile() { return std::filesystem::exists(folder.File("log.txt")) ? ReadBytes(folder.File("log.txt")) : "<none>"; }
    // No dialog, message box or users list was shown.
    void ExpectNoWindow(const std::string &what)
    {
        EXPECT_TRUE(g_fakeDialogs.shown.empty()) << what << ": " << g_fakeDialogs.shown[0].text;
        EXPECT_TRUE(g_fakeDialogs.messageBoxes.empty()) << what;
        EXPECT_TRUE(g_fakeDialogs.chooseCounts.empty()) << what;
        EXPECT_EQ(0, g_fakeDialogs.usersDialogRuns) << what;
        EXPECT_TRUE(g_fakeDialogs.progress.empty()) << what << ": the extraction's window";
    }
};

static const std::string kSetup = Record(REC_LICENSE, "", "Licence\n") + Written(REC_FILE, "one.prc", "ONE") +
                                  Record(REC_INFORMATION, "", "Read me\nnow") + Written(REC_FILE, "Two.pdb", "TWO");

TEST_F(SilentFixture, InstallsForTheNamedUserAndLogsTheReportWithItsTexts)
{
    EXPECT_EQ(SILENT_INSTALLED, Run(kSetup, "/S \"/USER=Ann Lee\" /LOG=" + folder.File("log.txt")));
    ExpectNoWindow("installed");
    EXPECT_EQ("ONE", Installed("ann", "one.prc"));
    EXPECT_EQ("TWO", Installed("ann", "Two.pdb"));
    EXPECT_EQ("one.prc (installed)\r\nRead me\r\nnow\r\nTwo.pdb (installed)\r\n", LogFile())
        << "the licence counts as accepted and is not logged";
    EXPECT_EQ(RUN_INSTALLER, g_runMode);
}

TEST_F(SilentFixture, EndsWithTheExitCodeOfItsOutcome)
{
    struct Case {
        const char *what;
        std::function<void()> arrange;
        std::string payload;
        std::string switches;
        int exitCode;
        std::string log;
        const char *oneForAnn;  // what ann's "one.prc" holds afterwards
    };
    const std::string cut = Header(REC_FILE, "cut.pdb", 100) + "part";
    std::string badLicence = Written(REC_LICENSE, "", "Licence");
    badLicence.back() = 'X';  // its checksum no longer holds
    std::string badFile = Written(REC_FILE, "bad.prc", "BAD");
    badFile.back() = 'X';
    const Case cases[] = {
        { "files picked by name, any case", [] {}, kSetup, "/FILES=two.PDB /USER=Bob", 0,
          "Read me\r\nnow\r\nTwo.pdb (installed)\r\n", "<none>" },
        { "the only user needs no name", [] { g_fakePalmDesktop.users.resize(1); }, kSetup, "/FILES=one.prc", 0,
          "one.prc (installed)\r\nRead me\r\nnow\r\n", "ONE" },
        { "a file cut short", [] {}, Written(REC_FILE, "one.prc", "ONE") + cut, "\"/USER=Ann Lee\"", 1,
          "one.prc (installed)\r\nCould not install file: cut.pdb\r\nIts record is cut short.\r\n", "ONE" },
        { "a file whose checksum fails", [] {}, badFile + Written(REC_FILE, "one.prc", "ONE"), "\"/USER=Ann Lee\"", 1,
          "Could not install file: bad.prc\r\nIts record fails its checksum.\r\none.prc (installed)\r\n", "ONE" },
        { "a name the installer would not write", [] {}, Written(REC_FILE, "CON.prc", "C"), "/USER=Bob", 1,
          "Could not install file: CON.prc\r\n", "<none>" },
        { "a wrong switch", [] {}, kSetup, "/USER=Bob /X", 2, "Unknown switch: /X\r\n", "<none>" },
        { "a switch given twice", [] {}, kSetup, "/USER=Bob /user=Ann", 2, "Switch given twice: /user=Ann\r\n", "<none>" },
        { "several users, none named", [] {}, kSetup, "", 3, "/USER= names none of these users:\r\n"
          "  Ann Lee\r\n  Bob\r\nNo Palm Desktop user was chosen.\r\n", "<none>" },
        { "no user of that name", [] {}, kSetup, "/USER=Cy", 3, "/USER=Cy names none of these users:\r\n"
          "  Ann Lee\r\n  Bob\r\nNo Palm Desktop user was chosen.\r\n", "<none>" },
        { "the only user, another named", [] { g_fakePalmDesktop.users.resize(1); }, kSetup, "/USER=Bob", 3,
          "/USER=Bob names none of these users:\r\n  Ann Lee\r\nNo Palm Desktop user was chosen.\r\n", "<none>" },
        { "a name that differs in case alone", [] {}, kSetup, "\"/USER=ann LEE\" /FILES=one.prc", 0,
          "one.prc (installed)\r\nRead me\r\nnow\r\n", "ONE" },
        { "the exact spelling before one in another case", [&] { g_fakePalmDesktop.users.push_back({ "ann lee", folder.File("other") }); },
          kSetup, "\"/USER=ann lee\" /FILES=one.prc", 0, "one.prc (installed)\r\nRead me\r\nnow\r\n", "<none>" },
        { "two that differ in case alone", [&] { g_fakePalmDesktop.users.push_back({ "ANN LEE", folder.File("other") }); },
          kSetup, "\"/USER=ann lee\"", 3, "/USER=ann lee names none of these users:\r\n"
          "  Ann Lee\r\n  Bob\r\n  ANN LEE\r\nNo Palm Desktop user was chosen.\r\n", "<none>" },
        { "users listed as the report masks names, the unreadable passed over",
          [&] { g_fakePalmDesktop.users = { { "Ann\x1b[2J", folder.File("ann") }, { "Bob", "", true }, { "Cy\x7f", folder.File("cy") } }; },
          kSetup, "/USER=Ann", 3, "/USER=Ann names none of these users:\r\n"
          "  Ann?[2J\r\n  Cy?\r\nNo Palm Desktop user was chosen.\r\n", "<none>" },
        { "no users", [] { g_fakePalmDesktop.users.clear(); }, kSetup, "", 3, "No Palm Desktop user was chosen.\r\n", "<none>" },
        { "no user's name can be read", [] { for (auto &user : g_fakePalmDesktop.users) user.nameFails = true; }, kSetup,
          "/USER=Bob", 3, "No Palm Desktop user's name could be read.\r\n", "<none>" },
        { "Palm Desktop not found", [] { g_fakePalmDesktop.locateResult = -1; }, kSetup, "/USER=Bob", 3,
          "Could not find Palm Desktop.\r\n", "<none>" },
        { "names not in the setup", [] {}, kSetup, "\"/FILES=four.pdb, one.prc,three.pqa\" /USER=Ann", 2,
          "Not in this setup: four.pdb\r\nNot in this setup: three.pqa\r\n", "<none>" },
        { "names with blanks around them and empty elements", [] {}, kSetup, "\"/FILES=, one.prc\t,,\" \"/USER=Ann Lee\"",
          0, "one.prc (installed)\r\nRead me\r\nnow\r\n", "ONE" },
        { "a list of no names", [] {}, kSetup, "\"/FILES= , \" /USER=Bob", 2, "Switch without a value: /FILES= , \r\n", "<none>" },
        { "/S among the switches", [] {}, kSetup, "/FILES=one.prc /s \"/USER=Ann Lee\"", 0,
          "one.prc (installed)\r\nRead me\r\nnow\r\n", "ONE" },
        { "a word that is no switch", [] {}, kSetup, "-c x.exe y.txt", 2, "Unknown switch: -c\r\n", "<none>" },
        { "a folder too long for /D=", [] {}, kSetup, "/D=" + std::string(300, 'd'), 2,
          "Folder name too long: /D=" + std::string(299 - 25, 'd') + "\r\n", "<none>" },
        { "an unreadable licence", [] {}, badLicence + kSetup, "/USER=Bob", 4,
          "The licence could not be read.\r\n", "<none>" },
    };
    for (const Case &c : cases) {
        SetUp();
        for (const auto &entry : std::filesystem::directory_iterator(folder.path))
            std::filesystem::remove(entry.path());
        c.arrange();
        // /S ends the line here: a silent word may stand anywhere on it.
        EXPECT_EQ(c.exitCode, Run(c.payload, c.switches + " /LOG=" + folder.File("log.txt") + " /S")) << c.what;
        ExpectNoWindow(c.what);
        EXPECT_EQ(c.log, LogFile()) << c.what;
        EXPECT_EQ(c.oneForAnn, Installed("ann", "one.prc")) << c.what;
        if (c.exitCode >= 2) {
            EXPECT_TRUE(g_fakePalmDesktop.directoryQueries.empty()) << c.what << ": no user folder asked for";
        }
    }
}

TEST_F(SilentFixture, ALongCopyShowsNoWindowEither)
{
    const std::string big(3 * COPY_BLOCK_SIZE, 'B');
    g_fakeTickStep = 200;  // each block seems to take 200 ms, as on a slow disk
    int exitCode = Run(Written(REC_FILE, "big.pdb", big), "/S /USER=Bob");
    g_fakeTickStep = 0;
    EXPECT_EQ(SILENT_INSTALLED, exitCode);
    ExpectNoWindow("a long copy");
    EXPECT_EQ(0, g_fakeDialogs.messagePumps);
    EXPECT_EQ(big, Installed("bob", "big.pdb"));
}

TEST_F(SilentFixture, AFolderOfItsOwnIsMadeAndNeedsNoPalmDesktop)
{
    g_fakePalmDesktop.locateResult = -1;  // asking would end the run with 3
    std::string target = folder.File("out") + "/deeper/";
    EXPECT_EQ(SILENT_INSTALLED, Run(kSetup, "/S /D=" + target + " /FILES=Two.pdb"));
    ExpectNoWindow("/D=");
    EXPECT_EQ("TWO", ReadBytes(target + "Two.pdb"));
    EXPECT_EQ(1u, FolderContents(target).size()) << "only the picked file, no temporary one";
    // /USER= has no meaning there: with it, the command line is wrong.
    EXPECT_EQ(SILENT_WRONG_SWITCH, Run(kSetup, "/S /D=" + folder.File("other/") + " /USER=Bob"));
    EXPECT_FALSE(std::filesystem::exists(folder.File("other"))) << "a wrong command line makes nothing";
}

// A log that could not be moved into place at the end is refused before anything is
// installed: what is no plain file's name, a folder, the running setup itself.
TEST_F(SilentFixture, ALogThatCannotBeMadeInstallsNothing)
{
    const std::string targets[] = { "missing/log.txt", "folder", "folder/", "NUL", "com1.txt", "CON.log", "log.txt.",
                                    "setup.exe", "own-link.exe" };
    for (const std::string &target : targets) {
        SetUp();
        std::filesystem::create_directory(folder.File("folder"));
        WriteBytes(folder.File("setup.exe"), Stub() + kSetup);
        std::filesystem::create_hard_link(folder.File("setup.exe"), folder.File("own-link.exe"));
        const auto before = FolderContents(folder.path.string());
        g_fakeOwnPath = folder.File("setup.exe");
        EXPECT_EQ(SILENT_WRONG_SWITCH, RunProgram(("/S /USER=Bob /D=" + folder.File("made") + " /LOG=" + folder.File(target)).c_str()))
            << target;
        ExpectNoWindow(target);
        EXPECT_EQ(before, FolderContents(folder.path.string())) << target << ": nothing made, nothing changed";
        EXPECT_FALSE(std::filesystem::exists(folder.File("made"))) << target;
        EXPECT_TRUE(g_fakePalmDesktop.directoryQueries.empty()) << target;
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directory(folder.path);
    }
}

TEST_F(SilentFixture, TheLogIsWrittenWholeOrNotAtAllAndZeroMeansEveryFileInstalled)
{
    // No information text: the log is then exactly the report.
    const std::string setup = Written(REC_LICENSE, "", "Licence") + Written(REC_FILE, "one.prc", "ONE") +
                              Written(REC_FILE, "Two.pdb", "TWO");
    const std::string tail = "/S /USER=Bob /LOG=" + folder.File("log.txt");
    int failures = 0;
    FailEachCallInTurn(
        [&] {
            SetUp();
            for (const auto &entry : std::filesystem::directory_iterator(folder.path))
                std::filesystem::remove(entry.path());
            WriteBytes(folder.File("setup.exe"), Stub() + setup);
            g_fakeOwnPath = folder.File("setup.exe");
        },
        [&] { return RunProgram(tail.c_str()); },
        [&](int n, int exitCode, bool fired) {
            failures += fired;
            std::string report = Log();
            for (size_t at; (at = report.find("\r\r\n")) != std::string::npos;)
                report.replace(at, 3, "\r\n");
            std::string log = LogFile();
            EXPECT_TRUE(log == "<none>" || log == report) << "call " << n << ": [" << log << "] [" << report << "]";
            if (exitCode == SILENT_INSTALLED) {
                EXPECT_EQ("ONE", Installed("bob", "one.prc")) << "call " << n;
                EXPECT_EQ("TWO", Installed("bob", "Two.pdb")) << "call " << n;
            }
            for (const auto &entry : FolderContents(folder.path.string()))
                EXPECT_EQ(std::string::npos, entry.first.find(".tmp")) << entry.first << ", call " << n;
            // A log lost after the install is told by the exit code, never by a missing file alone.
            if (log == "<none>") {
                EXPECT_NE(SILENT_INSTALLED, exitCode) << "call " << n;
            }
            if (exitCode == SILENT_NO_LOG) {
                EXPECT_EQ("<none>", log) << "call " << n;
                EXPECT_EQ("TWO", Installed("bob", "Two.pdb")) << "call " << n;
            }
            if (!fired) {
                EXPECT_EQ(SILENT_INSTALLED, exitCode);
                EXPECT_EQ("one.prc (installed)\r\nTwo.pdb (installed)\r\n", log);
            }
        });
    EXPECT_GT(failures, 10);
}

TEST(SilentCommandLine, OnlyASetupTakesSlashSAndOtherTailsKeepTheirRoles)
{
    ScratchFolder folder;
    const struct { std::string own; const char *tail; int exitCode; const char *shown; } cases[] = {
        { Stub(), "/S", 1, "Unknown Command.\r\r\n" },
        { Stub(), "/USER=Ann /SILENT", 1, "Unknown Command.\r\r\n" },
        { Stub() + Record(REC_FILE, "a.prc", "A"), "/Sx", 1, "Unknown Command.\r\r\n" },
        { Stub() + Record(REC_FILE, "a.prc", "A"), "-x /S=1", 1, "Unknown Command.\r\r\n" },
    };
    for (const auto &c : cases) {
        WriteBytes(folder.File("own.exe"), c.own);
        g_fakeOwnPath = folder.File("own.exe");
        ResetFakeDialogs();
        EXPECT_EQ(c.exitCode, RunProgram(c.tail)) << c.tail;
        EXPECT_EQ(RUN_COMMAND, g_runMode) << c.tail;
        ASSERT_EQ(1u, g_fakeDialogs.shown.size()) << c.tail;
        EXPECT_EQ(c.shown, g_fakeDialogs.shown[0].text) << c.tail;
    }
}

// The words other installers' scripts use for a silent run, anywhere on the line, in any case.
TEST_F(SilentFixture, EachSilentWordAnywhereMakesASilentRun)
{
    const char *tails[] = { "/USER=Bob /S", "/SILENT /USER=Bob", "/USER=Bob /VERYSILENT", "/quiet /USER=Bob", "/USER=Bob /Q" };
    for (const char *tail : tails) {
        SetUp();
        std::filesystem::remove_all(folder.File("bob"));
        EXPECT_EQ(SILENT_INSTALLED, Run(kSetup, tail)) << tail;
        ExpectNoWindow(tail);
        EXPECT_EQ("TWO", Installed("bob", "Two.pdb")) << tail;
        EXPECT_EQ(RUN_INSTALLER, g_runMode) << tail;
    }
}

// An own file that cannot be opened may still be a setup: asked for a silent run, the
// program shows no window and ends with an exit code.
TEST_F(SilentFixture, AnOwnFileThatCannotBeOpenedShowsNoWindowEither)
{
    WriteBytes(folder.File("setup.exe"), Stub() + kSetup);
    g_fakeOwnPath = folder.File("setup.exe");
    FakeHostFailCall(1, true);
    int exitCode = RunProgram("/S /USER=Bob");
    FakeHostFailCall(0);
    EXPECT_NE(SILENT_INSTALLED, exitCode);
    ExpectNoWindow("own file unreadable");
}
