/* command_file_fuzzer.cpp: the command-file compiler under arbitrary bytes. Each input is
   compiled onto a scratch setup that holds one record already; ~ADD names resolve in a small
   fixed folder (the current folder). Checked: only the setup is written (a signed one through
   its unsigned copy beside it), the setup is the program bytes then whole, checksummed
   records that end exactly at its end, each file record holds the bytes of a file of its
   name under a name an installer would write, and the "(added)" lines are those records.
   Input: one flag byte (bit 0: the setup starts signed), then the command file. */
#include <stddef.h>
#include <stdint.h>

#include <set>

#include "builder/command_file.h"
#include "payload/plain_file_name.h"
#include "text/message_log.h"
#include "tests/fakes/fakes.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fuzz_support;

enum { TABLE_BYTES = 16, SECTION_TEXT_LIMIT = 5000, MAX_FILES = 100, SECURITY_ENTRY_AT = 0x118,
       MAX_SECTIONS = 32 };

static const char SETUP_NAME[] = "setup.exe";
static const char SIGNATURE_LINE[] = "The signature of setup.exe was removed; sign the setup again.";

static std::string g_commandsPath;
static std::string g_unsigned, g_signed;               // the setup before each compile
static std::map<std::string, std::set<std::string>> g_known;  // final name -> possible bytes
static std::vector<std::string> g_writes;
static std::string g_root;
static std::vector<std::string> g_entries;  // every log entry as logged, whether it fit or not

static void WatchWrite(const char *path)
{
    g_writes.push_back(path);
}

static void KeepEntry(void *, const char *text)
{
    g_entries.push_back(text);
}

// A record as the writers make it, by this file's own hand.
static std::string WrittenRecord(const std::string &name, const std::string &data)
{
    std::string header(HEADER_BYTES, '\0');
    header.replace(0, name.size(), name);
    uint32_t fields[2] = { (uint32_t)data.size(), TYPE_FILE };
    memcpy(&header[256], fields, sizeof fields);
    std::string covered = header.substr(0, CHECKED_HEADER_BYTES) + data;
    uint32_t crc = Crc32((const unsigned char *)covered.data(), covered.size());
    memcpy(&header[264], &crc, sizeof crc);
    header.replace(268, 4, "CRC2");
    return header + data;
}

static void AddFixedFile(const std::string &path, const std::string &bytes)
{
    WriteFile(path, bytes);
    g_known[path.substr(path.rfind('/') + 1)].insert(bytes);
}

static void RemoveScratch()
{
    std::string files = g_root + "/files";
    Empty(files + "/sub");
    rmdir((files + "/sub").c_str());
    rmdir((files + "/dir.pdb").c_str());
    Empty(files);
    rmdir(files.c_str());
    Empty(g_root);
    rmdir(g_root.c_str());
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_root = ScratchRoot("commands");
    std::string files = g_root + "/files";
    mkdir(files.c_str(), 0700);
    mkdir((files + "/sub").c_str(), 0700);
    mkdir((files + "/dir.pdb").c_str(), 0700);
    for (const char *name : { "hello-v1.prc", "ToDoDB.pdb" }) {
        std::string bytes = ReadFile(std::string(FUZZ_DATA_DIR) + "/" + name);
        Check(!bytes.empty(), std::string("no ") + name + " in " + FUZZ_DATA_DIR);
        AddFixedFile(files + "/" + name, bytes);
    }
    AddFixedFile(files + "/empty.pdb", "");
    AddFixedFile(files + "/Caf\xe9.prc", "C\n\0afe");
    AddFixedFile(files + "/sub/hello-v1.prc", "another hello");
    // Files no installer would write under their names, and a pipe with no writer: none of
    // them may become a record, and the pipe must not hold the compile up.
    for (const char *name : { "aux.pdb", "trail.", "q?.pdb", "a\\b.pdb", "x:y.pdb", "bell\x07.pdb" })
        AddFixedFile(files + "/" + name, "refused");
    Check(mkfifo((files + "/pipe.pdb").c_str(), 0600) == 0, "cannot make the pipe");
    // A banner ~BANNER takes, and a bitmap one row short of one.
    std::string bitmapHead = std::string("BM") + std::string(8, '\0') + std::string("\x36\0\0\0\x28\0\0\0\x45\x01\0\0\x33\0\0\0\x01\0\x18\0", 20) +
                             std::string(24, '\0');
    AddFixedFile(files + "/banner.bmp", bitmapHead + std::string(976 * 51, 'p'));
    AddFixedFile(files + "/short.bmp", bitmapHead + std::string(976 * 50, 'p'));
    g_commandsPath = g_root + "/commands.txt";

    const std::string before = WrittenRecord("pre.pdb", "PRE");
    g_unsigned = Stub(0, 0) + before;
    size_t padding = (8 - before.size() % 8) % 8;
    g_signed = Stub(STUB_BYTES + (uint32_t)(before.size() + padding), TABLE_BYTES) + before +
               std::string(padding, '\0') + std::string(TABLE_BYTES, 'T');
    g_fakeHostWriteWatcher = WatchWrite;
    SetMessageSink(KeepEntry, nullptr);
    atexit(RemoveScratch);
    return 0;
}

// The setup after a compile that left no record standing: as it was, byte for byte.
// Otherwise: the program bytes (a signed one with its security entry cleared), the record
// that was there, then the new ones.
static std::vector<Record> CheckSetup(const std::string &before, const std::string &after, bool wasSigned)
{
    if (after == before)
        return {};
    Check(after.size() > before.size() || wasSigned, "setup changed but did not grow");
    // Compared in pieces: a signed program's PE checksum (0xD8) is recomputed, its security
    // entry cleared.
    const size_t checksumAt = 0xD8, entryEnd = SECURITY_ENTRY_AT + 8;
    Check(after.compare(0, checksumAt, before, 0, checksumAt) == 0 &&
              (wasSigned || after.compare(checksumAt, 4, before, checksumAt, 4) == 0) &&
              after.compare(checksumAt + 4, SECURITY_ENTRY_AT - checksumAt - 4, before, checksumAt + 4,
                            SECURITY_ENTRY_AT - checksumAt - 4) == 0 &&
              after.compare(SECURITY_ENTRY_AT, 8, wasSigned ? std::string(8, '\0') : before.substr(SECURITY_ENTRY_AT, 8)) == 0 &&
              after.compare(entryEnd, STUB_BYTES - entryEnd, before, entryEnd, STUB_BYTES - entryEnd) == 0,
          "program bytes changed");
    std::vector<Record> records = Walk(after, STUB_BYTES, after.size());
    long long end = STUB_BYTES;
    for (const Record &r : records) {
        Check(r.Sound() && r.mark == 2, "a written record is not whole and checksummed");
        end = r.offset + HEADER_BYTES + r.length;
    }
    Check(end == (long long)after.size(), "records do not end at the end of the setup");
    Check(!records.empty() && records[0].name == "pre.pdb" && records[0].data == "PRE", "the first record changed");
    records.erase(records.begin());
    Check(!records.empty(), "setup changed without a new record");
    return records;
}

// The branding record's lengths: the parts and two lines, and those and the banner's pixels.
enum { BRANDING_LINES_BYTES = 4 + 2 * 256, BANNER_PIXEL_BYTES = 976 * 51 };

static void CheckNewRecords(const std::vector<Record> &records, const std::string &after)
{
    int files = 1;
    for (const Record &r : records) {
        if (r.type == TYPE_BRANDING) {
            // One, after every other record but the title, and never into a setup that has one.
            Check(&r == &records.back() || (&r + 1 == &records.back() && records.back().type == TYPE_TITLE),
                  "a branding record before another record");
            Check(r.length == BRANDING_LINES_BYTES || r.length == BRANDING_LINES_BYTES + BANNER_PIXEL_BYTES,
                  "branding record of " + std::to_string(r.length) + " bytes");
            uint32_t parts;
            memcpy(&parts, r.data.data(), sizeof parts);
            Check(parts >= 1 && parts <= 3 && ((parts & 2) != 0) == (r.length > BRANDING_LINES_BYTES),
                  "branding parts " + std::to_string(parts) + " against its length");
            Check(r.data[4 + 255] == '\0' && r.data[4 + 256 + 255] == '\0', "a branding line without its NUL");
        } else if (r.type == TYPE_TITLE) {
            // One, the last record: 1 to 255 characters, none of them a control character.
            Check(&r == &records.back(), "a title record before another record");
            Check(r.length >= 1 && r.length <= 255, "title of " + std::to_string(r.length) + " bytes");
            for (unsigned char c : r.data)
                Check(c >= 32, "a title with the control character " + std::to_string(c));
            Check(after.compare((size_t)r.offset, NAME_BYTES, std::string(NAME_BYTES, '\0')) == 0, "named title");
        } else if (r.type == TYPE_FILE) {
            ++files;
            Check(IsPlainFileName(r.name.c_str()), "a file record no installer would write: " + r.name);
            auto known = g_known.find(r.name);
            if (known != g_known.end())
                Check(known->second.count(r.data) == 1, "file record bytes differ from the file: " + r.name);
        } else {
            Check(r.type == TYPE_LICENCE || r.type == TYPE_INFORMATION, "record of type " + std::to_string(r.type));
            Check(r.length < SECTION_TEXT_LIMIT, "text of " + std::to_string(r.length) + " bytes");
            Check(after.compare((size_t)r.offset, NAME_BYTES, std::string(NAME_BYTES, '\0')) == 0, "named text");
        }
    }
    Check(files <= MAX_FILES, std::to_string(files) + " file records");
}

// One "(added)" line per new file record, in order, and the signature's removal logged once
// when a signed setup gained records.
static void CheckLog(const std::vector<Record> &records, bool wasSigned)
{
    std::vector<std::string> added, expected;
    int signatureLines = 0;
    for (const std::string &entry : g_entries) {
        const std::string suffix = " (added)";
        if (entry.size() > suffix.size() && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
            added.push_back(entry.substr(0, entry.size() - suffix.size()));
        signatureLines += entry == SIGNATURE_LINE;
    }
    for (const Record &r : records)
        if (r.type == TYPE_FILE)
            expected.push_back(Logged(r.name));
    Check(added == expected, "\"(added)\" lines differ from the file records written");
    Check(signatureLines == (wasSigned && !records.empty()), "signature removal logged " + std::to_string(signatureLines));
}

// How many section keywords the bytes could hold (a keyword not at a line's start counted too).
static int SectionCount(const std::string &commands)
{
    int count = 0;
    for (const char *keyword : { "~LICENSE", "~INFORMATION", "~ADD", "~BANNER", "~NOTICE", "~TITLE" })
        for (size_t at = commands.find(keyword); at != std::string::npos; at = commands.find(keyword, at + 1))
            ++count;
    return count;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Entered at the first input, not at start: with -jobs the first process only starts
    // the others, and their logs are written to its current folder.
    static const bool entered = chdir((g_root + "/files").c_str()) == 0;
    Check(entered, "cannot enter the fixed folder");
    if (size < 1)
        return 0;
    bool wasSigned = data[0] & 1;
    const std::string &before = wasSigned ? g_signed : g_unsigned;
    const std::string commands((const char *)data + 1, size - 1);
    // Each section walks the whole setup again, so an input's cost grows with the square of
    // its sections; past a few dozen they only repeat what one section does.
    if (SectionCount(commands) > MAX_SECTIONS)
        return -1;
    WriteFile(SETUP_NAME, before);
    WriteFile(g_commandsPath, commands);
    g_known["commands.txt"] = { commands };

    ClearMessageLog();
    g_writes.clear();
    g_entries.clear();
    Check(CompileCommandFile(SETUP_NAME, g_commandsPath.c_str()) == 0, "compile failed");
    // A signed setup's records go to an unsigned copy beside it, which then replaces it.
    for (const std::string &path : g_writes)
        Check(path == SETUP_NAME || (wasSigned && path.compare(0, 11, "packwright-") == 0), "wrote " + path);
    for (const std::string &name : List("."))
        Check(name.compare(0, 11, "packwright-") != 0, "left " + name);

    const std::string after = ReadFile(SETUP_NAME);
    std::vector<Record> records = CheckSetup(before, after, wasSigned);
    CheckNewRecords(records, after);
    CheckLog(records, wasSigned);
    return 0;
}
