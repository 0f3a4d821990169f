/* silent_switches_fuzzer.cpp: the reading of a silent run's command line under arbitrary
   bytes. Checked against a reading written here apart from the core: which words ask for a
   silent run, the value of each switch, and the first fault with the word it names; the
   words buffer is exactly as large as the core says it needs (AddressSanitizer catches a
   byte beyond it).
   Input: the command-line tail (up to its first NUL), as the program gets it. */
#include <stddef.h>
#include <stdint.h>

#include <optional>

#include "installer/silent_install.h"
#include "payload/file_replace.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fuzz_support;

namespace {

const char *const kSilentWords[] = { "/s", "/silent", "/verysilent", "/quiet", "/q" };
const char *const kSwitchNames[SWITCH_COUNT] = { "/user=", "/files=", "/d=", "/log=" };

struct Reading {
    bool silent = false;
    std::optional<std::string> values[SWITCH_COUNT];
    std::optional<std::string> fault;
    std::string faultWord;
};

std::string Lower(const std::string &text)
{
    std::string lower = text;
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return lower;
}

// The words: runs of bytes above 32, or of any byte but NUL inside double quotes, which
// are dropped.
std::vector<std::string> Words(const std::string &tail)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (true) {
        while (at < tail.size() && (unsigned char)tail[at] <= ' ')
            ++at;
        if (at == tail.size())
            return words;
        std::string word;
        bool quoted = false;
        for (; at < tail.size() && (quoted || (unsigned char)tail[at] > ' '); ++at) {
            if (tail[at] == '"')
                quoted = !quoted;
            else
                word += tail[at];
        }
        words.push_back(word);
    }
}

void NoteFault(Reading *reading, const char *fault, const std::string &word)
{
    if (!reading->fault) {
        reading->fault = fault;
        reading->faultWord = word;
    }
}

Reading Read(const std::string &tail)
{
    Reading reading;
    for (const std::string &word : Words(tail)) {
        std::string lower = Lower(word);
        bool silent = false;
        for (const char *name : kSilentWords)
            silent = silent || lower == name;
        if (silent) {
            reading.silent = true;
            continue;
        }
        int kind = -1;
        for (int k = 0; k < SWITCH_COUNT; ++k)
            if (lower.compare(0, strlen(kSwitchNames[k]), kSwitchNames[k]) == 0)
                kind = k;
        if (kind < 0) {
            NoteFault(&reading, "Unknown switch: ", word);
            continue;
        }
        std::string value = word.substr(strlen(kSwitchNames[kind]));
        bool empty = kind == SWITCH_FILES ? value.find_first_not_of(", \t") == std::string::npos : value.empty();
        if (empty)
            NoteFault(&reading, "Switch without a value: ", word);
        else if (reading.values[kind])
            NoteFault(&reading, "Switch given twice: ", word);
        else
            reading.values[kind] = value;
    }
    const std::optional<std::string> &folder = reading.values[SWITCH_FOLDER];
    if (folder && reading.values[SWITCH_USER])
        NoteFault(&reading, "Switch not allowed with /D=: ", "/USER=");
    if (folder) {
        bool closed = folder->back() == '\\' || folder->back() == '/';
        if (folder->size() + (closed ? 0 : 1) > (size_t)TEMP_FOLDER_LIMIT)
            NoteFault(&reading, "Folder name too long: ", "/d=" + *folder);
    }
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string tail((const char *)data, strnlen((const char *)data, size));
    char *words = (char *)malloc(2 * tail.size() + 2);
    Check(words != nullptr, "no memory for the words");
    SilentSwitches switches;
    int result = ReadSilentSwitches(tail.c_str(), words, &switches);
    Reading expected = Read(tail);

    Check(result == (expected.fault ? -1 : 0), "result " + std::to_string(result));
    Check(switches.silent == (int)expected.silent, "silent " + std::to_string(switches.silent));
    for (int kind = 0; kind < SWITCH_COUNT; ++kind) {
        const char *value = switches.values[kind];
        Check((value != nullptr) == expected.values[kind].has_value(), std::string("value of ") + kSwitchNames[kind]);
        if (value) {
            Check(value >= words && value < words + 2 * tail.size() + 2, "a value outside the words");
            Check(*expected.values[kind] == value, std::string("value of ") + kSwitchNames[kind] + ": " + value);
            Check(value[strlen(value) + 1] == '\0', "no spare byte after a value");
        }
    }
    Check((switches.fault != nullptr) == expected.fault.has_value(), "fault or none");
    if (switches.fault) {
        Check(*expected.fault == switches.fault, std::string("fault ") + switches.fault);
        // The folder's fault names the word as it was typed: "/D=" in any case.
        std::string word = switches.faultWord;
        if (*expected.fault == "Folder name too long: ")
            word = Lower(word.substr(0, 3)) + word.substr(3);
        Check(expected.faultWord == word, "fault word " + word);
    }
    free(words);
    return 0;
}
