/* setup_fuzzer.cpp: the installer's reading of a setup under arbitrary bytes: the scan, the
   licence, and the extraction of every listed file with each dialog answering OK, into a
   scratch folder. Checked against fuzz_support.h's own walk: nothing is written outside the
   install folder, the texts shown are the records' texts, and every "(installed)" line is true.
   Input: one flag byte (bit 0: the program carries a security entry), a signed 16-bit table
   offset from the end of the program bytes, a 16-bit table size; then the payload. */
#include <stddef.h>
#include <stdint.h>

#include "installer/extract.h"
#include "installer/run_installer.h"
#include "payload/branding.h"
#include "payload/scan.h"
#include "text/message_log.h"
#include "tests/fakes/fakes.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/dialogs.h"

using namespace fuzz_support;

enum { PREFIX_BYTES = 5, TARGET_PATH_LIMIT = 256, MAX_LISTED = 100 };

static std::string g_root, g_install, g_setupPath;
static std::vector<std::string> g_writes;
static std::vector<std::string> g_entries;  // every log entry as logged, whether it fit or not
static int g_setupDescriptor = -1;

static void WatchWrite(const char *path)
{
    g_writes.push_back(path);
}

static void KeepEntry(void *, const char *text)
{
    g_entries.push_back(text);
}

static void RemoveScratch()
{
    Empty(g_install);
    rmdir(g_install.c_str());
    unlink(g_setupPath.c_str());
    rmdir(g_root.c_str());
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_root = ScratchRoot("setup");
    g_install = g_root + "/install";
    g_setupPath = g_root + "/setup.exe";
    mkdir(g_install.c_str(), 0700);
    WriteFile(g_setupPath, Stub(0, 0));
    g_setupDescriptor = open(g_setupPath.c_str(), O_RDWR);
    Check(g_setupDescriptor >= 0, "cannot open the scratch setup");
    g_fakeHostWriteWatcher = WatchWrite;
    SetMessageSink(KeepEntry, nullptr);
    atexit(RemoveScratch);
    return 0;
}

// Program bytes whose headers say what the input asks, then the payload.
static void WriteSetup(const std::string &headers, const std::string &payload)
{
    Check(pwrite(g_setupDescriptor, headers.data(), headers.size(), 0) == (ssize_t)headers.size() &&
              pwrite(g_setupDescriptor, payload.data(), payload.size(), STUB_BYTES) == (ssize_t)payload.size() &&
              ftruncate(g_setupDescriptor, STUB_BYTES + (off_t)payload.size()) == 0,
          "cannot write the scratch setup");
}

// The text a text record shows: the bytes present (zeros past the end), "\n" made "\r\n",
// up to the first NUL. False when the core must pass it over.
static bool ShownText(const std::string &payload, long long end, const Record &r, std::string *text)
{
    if (r.length < 0 || r.length == 0x7FFFFFFF)
        return false;
    long long start = r.offset + HEADER_BYTES;
    long long present = end - start < 0 ? 0 : end - start < r.length ? end - start : r.length;
    std::string raw = present > 0 ? payload.substr((size_t)start, (size_t)present) : "";
    if (r.mark && (present != r.length || !r.Holds(raw)))
        return false;
    text->clear();
    for (char c : raw.substr(0, raw.find('\0'))) {
        if (c == '\n')
            *text += '\r';
        *text += c;
    }
    return true;
}

// Matches the logged entries against one per picked file, in order. Sets installed[i];
// false when the entries are not exactly those.
static bool MatchOutcomes(const std::vector<std::string> &entries, const std::vector<const Record *> &picked,
                          std::vector<bool> *installed)
{
    installed->assign(picked.size(), false);
    if (entries.size() != picked.size())
        return false;
    for (size_t i = 0; i < picked.size(); ++i) {
        if (entries[i] == Logged(picked[i]->name) + " (installed)")
            (*installed)[i] = true;
        else if (entries[i] != "Could not install file: " + Logged(picked[i]->name))
            return false;
    }
    return true;
}

static void CheckWritesStayInside(const std::string &folder)
{
    for (const std::string &path : g_writes) {
        Check(path.compare(0, folder.size(), folder) == 0, "wrote outside the install folder: " + path);
        std::string name = path.substr(folder.size());
        Check(name.find('/') == std::string::npos && name != "" && name != "." && name != "..",
              "wrote through a path: " + path);
    }
    std::vector<std::string> top = List(g_root);
    Check(top.size() == 2, "the scratch folder holds " + std::to_string(top.size()) + " entries");
}

// The outcome of each picked file is what its record allows, and the folder holds exactly
// the files reported installed, each with the bytes of the last record so reported.
static void CheckOutcomes(const std::vector<const Record *> &picked, const std::string &folder)
{
    std::vector<bool> installed;
    Check(MatchOutcomes(g_entries, picked, &installed), "report is not one line per picked file");
    std::map<std::string, std::string> expected;
    for (size_t i = 0; i < picked.size(); ++i) {
        const Record &r = *picked[i];
        bool installable = r.Sound() && PlainName(r.name) && folder.size() + r.name.size() < TARGET_PATH_LIMIT;
        Check(installed[i] == installable, (installed[i] ? "installed: " : "refused: ") + r.name);
        if (installed[i])
            expected[r.name] = r.data;
    }
    std::vector<std::string> present = List(g_install);
    Check(present.size() == expected.size(), "files left that were not reported installed");
    for (const auto &file : expected)
        Check(ReadFile(g_install + "/" + file.first) == file.second, "installed bytes differ: " + file.first);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < PREFIX_BYTES)
        return 0;
    bool entry = data[0] & 1;
    uint32_t tableOffset = entry ? (uint32_t)(STUB_BYTES + (int16_t)(data[1] | data[2] << 8)) : 0;
    uint32_t tableSize = entry ? (uint32_t)(data[3] | data[4] << 8) : 0;
    const std::string payload((const char *)data + PREFIX_BYTES, size - PREFIX_BYTES);
    WriteSetup(Stub(tableOffset, tableSize).substr(0, 4096), payload);
    long long end = PayloadEndOf(payload, tableOffset, tableSize, STUB_BYTES + (long long)payload.size()) - STUB_BYTES;
    const std::vector<Record> records = Walk(payload, 0, end);

    ResetFakeDialogs();
    ClearMessageLog();
    g_writes.clear();
    g_entries.clear();
    static FileList files;
    memset(&files, 0, sizeof files);
    int count = 0;
    long long licenceOffset = -1;
    HostFile setup = HostOpenRead(g_setupPath.c_str());
    SetupPayload opened;
    OpenPayload(setup, &opened);
    Check(ScanPayload(&opened, &files, &count, MAX_FILE_ENTRIES, &licenceOffset) == 0, "scan failed");

    std::vector<const Record *> picked;
    const Record *licence = nullptr;
    std::vector<std::string> shown;
    for (const Record &r : records) {
        if (r.type == TYPE_FILE && picked.size() < MAX_LISTED)
            picked.push_back(&r);
        if (r.type == TYPE_LICENCE && !licence)
            licence = &r;
    }
    Check(count == (int)picked.size(), "listed " + std::to_string(count) + " files");
    for (int i = 0; i < count; ++i) {
        Check(picked[i]->name == files.entries[i].name, "listed name differs");
        files.entries[i].selected = 1;
    }
    Check(licenceOffset == (licence ? STUB_BYTES + licence->offset : -1), "licence found elsewhere");

    // As the installer: the author's banner and lines come only from the first branding
    // record, and only when it is whole and its parts agree with its length.
    const Record *branded = nullptr;
    for (const Record &r : records)
        if (r.type == TYPE_BRANDING && !branded)
            branded = &r;
    Branding branding;
    if (opened.end >= 0 && LoadBranding(&opened, &branding) == 0) {
        Check(branded && branded->Sound(), "branding taken from no whole record");
        Check(((branding.parts & BRANDING_BANNER) != 0) == (branding.banner != nullptr), "banner against its part");
        Check(branding.parts == (int)(unsigned char)branded->data[0] && branding.notice == branded->data.substr(4, strlen(branding.notice)),
              "branding differs from its record");
        FreeBranding(&branding);
    }

    // As the installer: a licence that cannot be shown ends the run.
    std::string text;
    bool agreed = !licence || ShownText(payload, end, *licence, &text);
    if (licence)
        Check(ShowLicence(ShowFakeDialogText, nullptr, &opened, licenceOffset) == (agreed ? 1 : -1),
              "licence shown or not against its record");
    if (agreed)
        ExtractPayload(&opened, (g_install + "/").c_str(), &files, count, ShowFakeDialogText, nullptr, EXTRACT_SHOW_PROGRESS);
    HostClose(setup);

    if (licence && agreed)
        shown.push_back(text);
    if (agreed)
        for (const Record &r : records)
            if (r.type == TYPE_INFORMATION && ShownText(payload, end, r, &text))
                shown.push_back(text);
    Check(shown.size() == g_fakeDialogs.shown.size(), "texts shown: " + std::to_string(g_fakeDialogs.shown.size()));
    for (size_t i = 0; i < shown.size(); ++i)
        Check(shown[i] == g_fakeDialogs.shown[i].text, "text shown differs from its record");

    CheckWritesStayInside(g_install + "/");
    if (!agreed)
        Check(List(g_install).empty() && g_entries.empty(), "extraction after an unshown licence");
    else
        CheckOutcomes(picked, g_install + "/");
    Empty(g_install);
    return 0;
}
