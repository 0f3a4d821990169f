/*
 * Checks how the command line of a silent install is read. IsSilentCommand decides from the first
 * word whether one is asked for, and ReadSilentSwitches cuts the tail into words in the caller's
 * buffer, gives a value for each switch found and keeps the first fault with the word it concerns.
 * Tables hold the expected results, and a run over generated tails tests the size of the buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/silent_install.h"

// The word must end right after /S, at a blank or at the end of the tail. The byte 0xA0 is no
// blank, so it makes a longer, different word.
TEST(IsSilentCommand, TakesOnlyAFirstWordOfSlashSInAnyCase)
{
    const struct { const char *tail; int silent; } cases[] = {
        { "/S", 1 }, { "/s", 1 }, { "/S /USER=Ann", 1 }, { "/S\t/D=x", 1 }, { "/Sx", 0 },
        { "/ S", 0 }, { "-S", 0 }, { "S", 0 }, { "/", 0 }, { "", 0 }, { "-c /S x", 0 }, { "/S\xa0", 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.silent, IsSilentCommand(c.tail)) << "[" << c.tail << "]";
}

struct SwitchCase {
    const char *tail;
    std::vector<const char *> values;  // /USER=, /FILES=, /D=, /LOG=; null when not given
    const char *fault;
    const char *faultWord;
};

TEST(ReadSilentSwitches, TakesEachSwitchOnceInAnyOrderAndCaseAndNamesTheFirstWrongWord)
{
    // A fault does not stop the reading: after /X the value of /LOG= is still taken. Later faults
    // do not replace the first, and a second /USER= leaves Ann in place.
    const SwitchCase cases[] = {
        { "/S", { nullptr, nullptr, nullptr, nullptr }, nullptr, nullptr },
        { "/s /log=l.txt /Files=a.prc,b.pdb /USER=Ann", { "Ann", "a.prc,b.pdb", nullptr, "l.txt" }, nullptr, nullptr },
        { "/S /d=out /LOG=l.txt", { nullptr, nullptr, "out", "l.txt" }, nullptr, nullptr },
        // Quotes group blanks into a word, wherever they stand, and are dropped.
        { "/S \"/USER=Ann Lee\" \t /LOG=a\"\"b", { "Ann Lee", nullptr, nullptr, "ab" }, nullptr, nullptr },
        { "/S /D=\"C:\\My Files\\\"", { nullptr, nullptr, "C:\\My Files\\", nullptr }, nullptr, nullptr },
        { "/S /FILES==x", { nullptr, "=x", nullptr, nullptr }, nullptr, nullptr },
        { "/S /X /LOG=l.txt", { nullptr, nullptr, nullptr, "l.txt" }, "Unknown switch: ", "/X" },
        { "/S /USERNAME=Ann", { nullptr, nullptr, nullptr, nullptr }, "Unknown switch: ", "/USERNAME=Ann" },
        { "/S USER=Ann", { nullptr, nullptr, nullptr, nullptr }, "Unknown switch: ", "USER=Ann" },
        { "/S /D", { nullptr, nullptr, nullptr, nullptr }, "Unknown switch: ", "/D" },
        { "/S /S", { nullptr, nullptr, nullptr, nullptr }, "Unknown switch: ", "/S" },
        { "/S /USER= /D=x", { nullptr, nullptr, "x", nullptr }, "Switch without a value: ", "/USER=" },
        { "/S /USER=\"\"", { nullptr, nullptr, nullptr, nullptr }, "Switch without a value: ", "/USER=" },
        { "/S /user=Ann /X /USER=Bob", { "Ann", nullptr, nullptr, nullptr }, "Unknown switch: ", "/X" },
        { "/S /user=Ann /USER=Bob /X", { "Ann", nullptr, nullptr, nullptr }, "Switch given twice: ", "/USER=Bob" },
        { "/S /D=x /USER=Bob", { "Bob", nullptr, "x", nullptr }, "Switch not allowed with /D=: ", "/USER=" },
    };
    for (const auto &c : cases) {
        std::string tail = c.tail;
        // Filled with 'x', so a zero found after a value was written by the call.
        std::vector<char> words(2 * tail.size() + 2, 'x');
        SilentSwitches switches;
        EXPECT_EQ(c.fault ? -1 : 0, ReadSilentSwitches(tail.c_str(), words.data(), &switches)) << c.tail;
        // A row lists its values in the order of the switch numbers and needs SWITCH_COUNT of
        // them, or this loop reads past the vector.
        for (int kind = 0; kind < SWITCH_COUNT; ++kind) {
            const char *value = switches.values[kind];
            EXPECT_EQ(c.values[kind] != nullptr, value != nullptr) << c.tail << ", switch " << kind;
            if (c.values[kind] && value) {
                EXPECT_STREQ(c.values[kind], value) << c.tail;
                EXPECT_EQ('\0', value[strlen(value) + 1]) << "the spare byte after " << value;
            }
        }
        // EXPECT_STREQ takes two nulls as equal, but not null and an empty string, so a row
        // without a fault demands null.
        EXPECT_STREQ(c.fault, switches.fault) << c.tail;
        EXPECT_STREQ(c.faultWord, switches.faultWord) << c.tail;
    }
}

// The words fit in twice the tail's length and 2 bytes, however the tail is cut up: every
// tail of up to six of these pieces, in a buffer of exactly that size (AddressSanitizer
// catches a byte beyond it natively).
TEST(ReadSilentSwitches, WritesWithinTwiceTheTailAndTwoBytes)
{
    const char *pieces[] = { "/S", " ", "\"", "a", "/D=", "\t", "/user=" };
    const int pieceCount = sizeof pieces / sizeof pieces[0];
    // The mask is read as six base-7 digits, lowest first, which makes 7^6 = 117649 tails. For 29
    // the digits are 1, 4, 0, 0, 0, 0 and the tail is " /D=/S/S/S/S". The sevens must change along
    // with the list of pieces.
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
