#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/silent_install.h"
#include "payload/file_replace.h"

// Which words ask for a silent run: read as every other word is, anywhere on the line.
TEST(ReadSilentSwitches, AnyWordOfTheSilentOnesAsksForASilentRun)
{
    const struct { const char *tail; int silent; } cases[] = {
        { "/S", 1 }, { "/s", 1 }, { "/USER=Ann /S", 1 }, { "/LOG=l.txt\t/s", 1 }, { "/SILENT", 1 },
        { "/VerySilent", 1 }, { "/quiet", 1 }, { "/Q", 1 }, { "\"/S\"", 1 }, { "/\"S\"", 1 }, { "/X /S /Y", 1 },
        { "-c x.exe /S", 1 }, { "/S /S", 1 },
        { "/Sx", 0 }, { "/S=", 0 }, { "/SILENTLY", 0 }, { "/ S", 0 }, { "-S", 0 }, { "S", 0 }, { "/", 0 },
        { "", 0 }, { "-c x.exe y.txt", 0 }, { "/S\xa0", 0 }, { "\x0fS", 0 }, { "\"/S x\"", 0 }, { "/USER=/S", 0 },
    };
    for (const auto &c : cases) {
        std::string tail = c.tail;
        std::vector<char> words(2 * tail.size() + 2);
        SilentSwitches switches;
        ReadSilentSwitches(tail.c_str(), words.data(), &switches);
        EXPECT_EQ(c.silent, switches.silent) << "[" << c.tail << "]";
    }
}

struct SwitchCase {
    const char *tail;
    std::vector<const char *> values;  // /USER=, /FILES=, /D=, /LOG=; null when not given
    const char *fault;
    const char *faultWord;
};

TEST(ReadSilentSwitches, TakesEachSwitchOnceInAnyOrderAndCaseAndNamesTheFirstWrongWord)
{
    const SwitchCase cases[] = {
        { "/S", { nullptr, nullptr, nullptr, nullptr }, nullptr, nullptr },
        { "/s /log=l.txt /Files=a.prc,b.pdb /USER=Ann", { "Ann", "a.prc,b.pdb", nullptr, "l.txt" }, nullptr, nullptr },
        { "/S /d=out /LOG=l.txt", { nullptr, nullptr, "out", "l.txt" }, nullptr, nullptr },
        // Quotes group blanks into a word, wherever they stand, and are dropped.
        { "/S \"/USER=Ann Lee\" \t /LOG=a\"\"b", { "Ann Lee", nullptr, nullptr, "ab" }, nullptr, nullptr },
        { "/S /D=\"C:\\My Files\\\"", { nullptr, nullptr, "C:\\My Files\\", nullptr }, nullptr, nullptr },
        { "/S /FILES==x", { nullptr, "=x", nullptr, nullptr }, nullptr, nullptr },
        { "/USER=Ann /s /FILES=a.prc,", { "Ann", "a.prc,", nullptr, nullptr }, nullptr, nullptr },
        { "/S /S", { nullptr, nullptr, nullptr, nullptr }, nullptr, nullptr },
        { "/S /X /LOG=l.txt", { nullptr, nullptr, nullptr, "l.txt" }, "Unknown switch: ", "/X" },
        { "/S /USERNAME=Ann", { nullptr, nullptr, nullptr, nullptr }, "Unknown switch: ", "/USERNAME=Ann" },
        { "/S USER=Ann", { nullptr, nullptr, nullptr, nullptr }, "Unknown switch: ", "USER=Ann" },
        { "/S /D", { nullptr, nullptr, nullptr, nullptr }, "Unknown switch: ", "/D" },
        { "/S /Sx", { nullptr, nullptr, nullptr, nullptr }, "Unknown switch: ", "/Sx" },
        // Only '/' and '=' themselves: 0x0F and 0x1D differ from them in bit 5 alone (a word
        // holds such bytes only inside quotes, since bytes up to 32 end a word).
        { "/S \"\x0f" "D=C:\\out\"", { nullptr, nullptr, nullptr, nullptr }, "Unknown switch: ", "\x0f" "D=C:\\out" },
        { "/S \"/D\x1d" "C:\\out\"", { nullptr, nullptr, nullptr, nullptr }, "Unknown switch: ", "/D\x1d" "C:\\out" },
        { "/S \"/USER\x1d" "Ann\" /LOG=l", { nullptr, nullptr, nullptr, "l" }, "Unknown switch: ", "/USER\x1d" "Ann" },
        { "/S /FILES=,", { nullptr, nullptr, nullptr, nullptr }, "Switch without a value: ", "/FILES=," },
        { "/S \"/FILES= ,\t, \"", { nullptr, nullptr, nullptr, nullptr }, "Switch without a value: ", "/FILES= ,\t, " },
        { "/S /USER= /D=x", { nullptr, nullptr, "x", nullptr }, "Switch without a value: ", "/USER=" },
        { "/S /USER=\"\"", { nullptr, nullptr, nullptr, nullptr }, "Switch without a value: ", "/USER=" },
        { "/S /user=Ann /X /USER=Bob", { "Ann", nullptr, nullptr, nullptr }, "Unknown switch: ", "/X" },
        { "/S /user=Ann /USER=Bob /X", { "Ann", nullptr, nullptr, nullptr }, "Switch given twice: ", "/USER=Bob" },
        { "/S /D=x /USER=Bob", { "Bob", nullptr, "x", nullptr }, "Switch not allowed with /D=: ", "/USER=" },
    };
    for (const auto &c : cases) {
        std::string tail = c.tail;
        std::vector<char> words(2 * tail.size() + 2, 'x');
        SilentSwitches switches;
        EXPECT_EQ(c.fault ? -1 : 0, ReadSilentSwitches(tail.c_str(), words.data(), &switches)) << c.tail;
        for (int kind = 0; kind < SWITCH_COUNT; ++kind) {
            const char *value = switches.values[kind];
            EXPECT_EQ(c.values[kind] != nullptr, value != nullptr) << c.tail << ", switch " << kind;
            if (c.values[kind] && value) {
                EXPECT_STREQ(c.values[kind], value) << c.tail;
                EXPECT_EQ('\0', value[strlen(value) + 1]) << "the spare byte after " << value;
            }
        }
        EXPECT_STREQ(c.fault, switches.fault) << c.tail;
        EXPECT_STREQ(c.faultWord, switches.faultWord) << c.tail;
    }
}

// The folder of /D= must take the temporaries: at most TEMP_FOLDER_LIMIT bytes with the
// separator that closes it, which it may bring or not.
TEST(ReadSilentSwitches, RefusesAFolderTooLongForTheTemporaries)
{
    const struct { std::string folder; bool fits; } cases[] = {
        { std::string(TEMP_FOLDER_LIMIT - 1, 'd'), true }, { std::string(TEMP_FOLDER_LIMIT, 'd'), false },
        { std::string(TEMP_FOLDER_LIMIT - 1, 'd') + "\\", true }, { std::string(TEMP_FOLDER_LIMIT, 'd') + "/", false },
        { std::string(5000, 'd'), false },
    };
    for (const auto &c : cases) {
        std::string tail = "/S /LOG=l.txt \"/d=" + c.folder + "\" /X";
        std::vector<char> words(2 * tail.size() + 2);
        SilentSwitches switches;
        ReadSilentSwitches(tail.c_str(), words.data(), &switches);
        EXPECT_STREQ("l.txt", switches.values[SWITCH_LOG]);
        // Any wrong word comes first; the folder's length is judged once all are read.
        EXPECT_STREQ("Unknown switch: ", switches.fault) << c.folder.size();
        tail.resize(tail.size() - 3);
        EXPECT_EQ(c.fits ? 0 : -1, ReadSilentSwitches(tail.c_str(), words.data(), &switches)) << c.folder.size();
        if (!c.fits) {
            EXPECT_STREQ("Folder name too long: ", switches.fault);
            EXPECT_EQ("/d=" + c.folder, switches.faultWord);
        }
    }
}

// The words fit in twice the tail's length and 2 bytes, however the tail is cut up: every
// tail of up to six of these pieces, in a buffer of exactly that size (AddressSanitizer
// catches a byte beyond it natively).
TEST(ReadSilentSwitches, WritesWithinTwiceTheTailAndTwoBytes)
{
    const char *pieces[] = { "/S", " ", "\"", "a", "/D=", "\t", "/user=" };
    const int pieceCount = sizeof pieces / sizeof pieces[0];
    for (int mask = 0; mask < 7 * 7 * 7 * 7 * 7 * 7; ++mask) {
        std::string tail;
        for (int rest = mask, i = 0; i < 6; ++i, rest /= pieceCount)
            tail += pieces[rest % pieceCount];
        std::vector<char> words(2 * tail.size() + 2);
        SilentSwitches switches;
        int result = ReadSilentSwitches(tail.c_str(), words.data(), &switches);
        EXPECT_EQ(switches.fault ? -1 : 0, result) << tail;
    }
}
