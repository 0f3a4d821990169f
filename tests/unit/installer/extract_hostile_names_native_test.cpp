#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/unit/install_checks.h"

using namespace testing_support;

namespace {

std::vector<std::string> g_written;

void RecordWrite(const char *path)
{
    g_written.push_back(path);
}

}  // namespace

// Natively "\\" and ":" are ordinary characters, so only the name rule keeps such names from
// becoming files; under Windows they would be paths. Device names are refused before any
// open, so the table may hold them here.
TEST(HostileNames, NoneWritesOutsideTheInstallFolderOrIsReportedInstalledWithoutItsFile)
{
    InstallScene scene;
    const std::string root = scene.root.path.string();
    const struct { std::string name; bool installed; } cases[] = {
        // Traversal and paths
        { "../escaped.prc", false }, { "../../escaped.prc", false }, { "sub/../../escaped.prc", false },
        { "..\\escaped.prc", false }, { "..\\..\\escaped.prc", false }, { root + "/absolute.prc", false },
        { "\\escaped.prc", false }, { ".", false }, { "..", false }, { "", false },
        // Drive letters, UNC and device paths, streams
        { "C:escaped.prc", false }, { "C:\\escaped.prc", false }, { "c:/escaped.prc", false },
        { "\\\\server\\share\\x.prc", false }, { "\\\\?\\C:\\x.prc", false }, { "\\\\.\\COM1", false },
        { "file.prc:stream", false }, { "file.prc::$DATA", false },
        // Device names, in any case, with and without extensions
        { "CON", false }, { "con.prc", false }, { "Prn.pdb", false }, { "AUX", false }, { "NUL.tar.gz", false },
        { "nul", false }, { "COM0", false }, { "COM1", false }, { "com9.prc", false }, { "LPT1.pdb", false },
        { "lpt9", false }, { "CONIN$", false }, { "conout$.pqa", false }, { "COM\xb9.prc", false },
        { "lpt\xb3", false }, { "CON  .prc", false }, { "AUX        .pdb", false },
        // Trailing dots and spaces
        { "name.", false }, { "name.prc.", false }, { "name ", false }, { "name.prc ", false }, { "...", false },
        { "name. .", false },
        // Control characters and the characters Windows refuses
        { "a\x01" "b.prc", false }, { "tab\there.prc", false }, { "line\r\nforged (installed)", false },
        { "esc\x1b.pdb", false }, { "\x1f", false }, { "a<b.prc", false }, { "a>b.prc", false },
        { "a\"b.prc", false }, { "a|b.prc", false }, { "a?b.prc", false }, { "a*.prc", false },
        // Very long names, with and without a NUL in their 256 bytes
        { std::string(255, 'L'), false }, { std::string(256, 'L'), false }, { std::string(254, '.') + "ab", false },
        { [] { std::string s; while (s.size() < 256) s += "../"; return s.substr(0, 256); }(), false },
        // Plain names that must still be installed
        { "ok.prc", true }, { "COM10.prc", true }, { "CONSOLE.pdb", true }, { "LPT.prc", true },
        { "nulls.pdb", true }, { ".hidden.pdb", true }, { "a..b.pdb", true }, { "Caf\xe9.pqa", true },
        { " leading.prc", true }, { "del\x7f.pdb", true }, { std::string(150, 'p') + ".prc", true },
    };
    g_fakeHostWriteWatcher = RecordWrite;
    for (const auto &c : cases) {
        ASSERT_LE(c.name.size(), 256u);
        // The name field holds the name, NUL-padded; a 256-byte name has no NUL at all.
        const std::string stored = c.name.substr(0, RECORD_NAME_SIZE - 1);
        // Reports show control codes (1 to 31, 127) as '?'; the file keeps the stored name.
        std::string shown = stored;
        for (char &ch : shown)
            if ((unsigned char)ch < 32 || ch == 127)
                ch = '?';
        const std::string what = "name \"" + shown + "\"";
        scene.Prepare();
        g_written.clear();
        std::string log = scene.Install(Written(REC_FILE, c.name, "DATA"));
        for (const std::string &path : g_written) {
            std::string inside = path.compare(0, scene.install.size(), scene.install) == 0
                                     ? path.substr(scene.install.size()) : "/";
            EXPECT_TRUE(inside.find('/') == std::string::npos && inside != "." && inside != "..")
                << what << " wrote " << path;
        }
        std::vector<std::string> beside;
        for (const auto &entry : std::filesystem::directory_iterator(root))
            beside.push_back(entry.path().filename().string());
        std::sort(beside.begin(), beside.end());
        EXPECT_EQ((std::vector<std::string>{ "install", "setup.exe" }), beside) << what;
        if (c.installed) {
            EXPECT_EQ(shown + " (installed)\r\r\n", log) << what;
            EXPECT_EQ((std::map<std::string, std::string>{ { stored, "DATA" } }), scene.Contents()) << what;
        } else {
            EXPECT_EQ(0u, log.find("Could not install file: ")) << what;
            EXPECT_TRUE(scene.Contents().empty()) << what;
        }
    }
    g_fakeHostWriteWatcher = nullptr;
}
