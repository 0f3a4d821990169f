/* make_seeds.cpp: writes the seed corpora of the fuzz targets from the project's own files:
   the example command file compiled (by the core) with the Palm files of the test data into
   a setup, that setup's payload in its variants (signed, without checksums, cut short), its
   text records, the example command file itself, setups with the author's banner and lines
   compiled the same way, and silent command lines.
   Usage: make_seeds SOURCE_DIR OUT_DIR; writes OUT_DIR/<target>/ for each target. */
#include <limits.h>
#include <stdint.h>

#include "builder/command_file.h"
#include "payload/file_replace.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fuzz_support;

// Whole path of OUT_DIR, set in main before the first Seed call. It must not be relative, because
// CompileExample leaves the process in a scratch folder that it then removes.
static std::string g_out;

// Makes only the last folder level, so g_out must exist already. The mkdir result is ignored
// because every seed after a target's first finds the folder there; a real failure stops the run
// in WriteFile.
static void Seed(const char *target, const std::string &name, const std::string &bytes)
{
    std::string folder = g_out + "/" + target;
    mkdir(folder.c_str(), 0755);
    WriteFile(folder + "/" + name, bytes);
}

// Low byte first, higher bytes dropped: Little(300, 2) gives 2C 01. `bytes` may be at most 4, the
// width of the value.
static std::string Little(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += (char)(value >> (8 * i));
    return out;
}

// A record's header with its checksum fields zeroed, as setups written before them have it.
static std::string WithoutChecksums(std::string payload)
{
    // Eight bytes cover both the CRC at 264 and the mark at 268, so ChecksumMark then gives 0.
    // Replacing them with as many zeros keeps the offsets Walk found valid.
    for (const Record &r : Walk(payload, 0, payload.size()))
        payload.replace((size_t)r.offset + 264, 8, std::string(8, '\0'));
    return payload;
}

// `crc` is the CRC and its mark together, 8 bytes, which completes the 272-byte header; left
// empty, it gives just the 264 bytes that a CRC2 checksum covers. A name must stay under 256 bytes
// to keep its NUL and the field offsets.
static std::string Header(const std::string &name, uint32_t length, uint32_t type, const std::string &crc)
{
    std::string header(NAME_BYTES, '\0');
    header.replace(0, name.size(), name);
    return header + Little(length, 4) + Little(type, 4) + crc;
}

static std::string CheckedRecord(const std::string &name, uint32_t type, const std::string &data)
{
    std::string covered = Header(name, (uint32_t)data.size(), type, "").substr(0, CHECKED_HEADER_BYTES) + data;
    return Header(name, (uint32_t)data.size(), type,
                  Little(Crc32((const unsigned char *)covered.data(), covered.size()), 4) + "CRC2") + data;
}

// A bitmap file of the banner's 325 x 51 pixels in 24-bit colour, as a paint program saves it.
static std::string BannerBitmap()
{
    const uint32_t pixelBytes = 976 * 51;
    std::string pixels;
    for (uint32_t i = 0; i < pixelBytes; ++i)
        pixels += (char)(i * 7 + i / 976);
    std::string info = Little(40, 4) + Little(325, 4) + Little(51, 4) + Little(1, 2) + Little(24, 2) + Little(0, 4) +
                       Little(pixelBytes, 4) + Little(2835, 4) + Little(2835, 4) + Little(0, 4) + Little(0, 4);
    return "BM" + Little(54 + pixelBytes, 4) + Little(0, 4) + Little(54, 4) + info + pixels;
}

// `commands` compiled with the test data's Palm files and a banner bitmap beside it into a
// fresh setup; its payload.
static std::string Compile(const std::string &source, const std::string &commands)
{
    std::string folder = ScratchRoot("seeds");
    const char *files[] = { "hello-v1.prc", "ToDoDB.pdb" };
    for (const char *name : files)
        WriteFile(folder + "/" + name, ReadFile(source + "/tests/data/palm/" + name));
    WriteFile(folder + "/banner.bmp", BannerBitmap());
    WriteFile(folder + "/commands.txt", commands);
    WriteFile(folder + "/setup.exe", Stub(0, 0));
    Check(chdir(folder.c_str()) == 0, "cannot enter " + folder);
    Check(CompileCommandFile("setup.exe", "commands.txt") == 0, "a seed's command file does not compile");
    std::string setup = ReadFile("setup.exe");
    Empty(folder);
    rmdir(folder.c_str());
    return setup.substr(STUB_BYTES);
}

// The example command file compiled with the test data's Palm files into a fresh setup.
static std::string CompileExample(const std::string &source)
{
    return Compile(source, ReadFile(source + "/examples/commands.txt"));
}

static void BrandingSeeds(const std::string &source)
{
    const std::string noCut(2, '\0');
    const std::string both = Compile(source, "~NOTICE\nMade by Ann & Co.\nhttps://ann.example.org/\n"
                                             "~BANNER banner.bmp\n~ADD\nhello-v1.prc\n");
    const std::string lines = Compile(source, "~LICENSE\nL\n~NOTICE\nonly the notice\n");
    const std::string banner = Compile(source, "~BANNER banner.bmp\n");
    Seed("branding", "lines-and-banner", noCut + both);
    Seed("branding", "lines-only", noCut + lines);
    Seed("branding", "banner-only", noCut + banner);
    Seed("branding", "two-records", noCut + lines + both);
    Seed("branding", "cut-short", noCut + both.substr(0, both.size() - 1000));
    Seed("branding", "ended-before-the-table", Little(16, 2) + lines + std::string(16, 'T'));
    const std::string notice = Walk(lines, 0, lines.size()).back().data;
    Seed("branding", "wrong-parts", noCut + CheckedRecord("", TYPE_BRANDING, Little(4, 4) + notice.substr(4)));
    Seed("branding", "515-bytes", noCut + CheckedRecord("", TYPE_BRANDING, notice.substr(0, 515)));
}

static void SetupSeeds(const std::string &payload, const std::string &source)
{
    // As long as the signed seed's prefix below: one flag byte and two 16-bit numbers, here all
    // zero.
    const std::string unsignedPrefix(5, '\0');
    Seed("setup", "example", unsignedPrefix + payload);
    Seed("setup", "example-without-checksums", unsignedPrefix + WithoutChecksums(payload));
    Seed("setup", "example-cut", unsignedPrefix + payload.substr(0, payload.size() - 100));
    // Pads to a multiple of 8: 1003 bytes get 5, and the outer % 8 turns 8 into 0 when the size is
    // already a multiple.
    size_t padding = (8 - payload.size() % 8) % 8;
    Seed("setup", "example-signed",
         "\x01" + Little((uint32_t)(payload.size() + padding), 2) + Little(16, 2) + payload +
             std::string(padding, '\0') + std::string(16, 'T'));
    const std::string hello = ReadFile(source + "/tests/data/palm/hello-v1.prc");
    // 273 is the header and one of the two data bytes, so the second record claims more than is
    // left, under the name of a whole one.
    Seed("setup", "whole-then-cut-same-name",
         unsignedPrefix + CheckedRecord("x.pdb", TYPE_FILE, hello) + CheckedRecord("x.pdb", TYPE_FILE, "XX").substr(0, 273));
    // The checksums all hold, so only the names set these apart: a device with an extension, a
    // path, COM with a superscript digit, and a plain name.
    Seed("setup", "device-and-path-names",
         unsignedPrefix + CheckedRecord("CON.prc", TYPE_FILE, "c") + CheckedRecord("..\\up.prc", TYPE_FILE, "u") +
             CheckedRecord("COM\xb9", TYPE_FILE, "s") + CheckedRecord("ok.pqa", TYPE_FILE, "o"));
}

static void CommandSeeds(const std::string &source)
{
    const std::string example = ReadFile(source + "/examples/commands.txt");
    Seed("command_file", "example", std::string(1, '\0') + example);
    Seed("command_file", "example-onto-signed", "\x01" + example);
    Seed("command_file", "fixed-folder",
         std::string(1, '\0') + "~INFORMATION\r\nnote\r\n~ADD\nempty.pdb\nsub/hello-v1.prc  x\nCaf\xe9.prc\n"
                                "dir.pdb\nsetup.exe\n../commands.txt\n~LICENSE\nend\x1a~ADD\nToDoDB.pdb\n");
    Seed("command_file", "titled",
         std::string(1, '\0') + "~TITLE  Hello World 2.1 \n~NOTICE\nby Ann\n~ADD\nhello-v1.prc\n~TITLE Later\n");
}

static void TextSeeds(const std::string &payload, const std::string &source)
{
    const std::string noCut(2, '\0');
    int n = 0;
    for (const Record &r : Walk(payload, 0, payload.size()))
        if (r.type != TYPE_FILE)
            Seed("record_text", "example-text-" + std::to_string(++n),
                 noCut + payload.substr((size_t)r.offset, HEADER_BYTES + r.length));
    const std::string todo = ReadFile(source + "/tests/data/palm/ToDoDB.pdb");
    // A zero mark means no checksum to fail, so the binary bytes reach the text conversion.
    Seed("record_text", "palm-file-as-text", noCut + Header("", (uint32_t)todo.size(), TYPE_INFORMATION, std::string(8, '\0')) + todo);
    // Claims far more than the four bytes present; ExpectedText still counts it as a text, "abcd".
    Seed("record_text", "claims-1661624832-bytes",
         noCut + Header("", 1661624832u, TYPE_LICENCE, std::string(8, '\0')) + "abcd");
}

// The README's silent command lines, and a few that each hold one fault.
static void SilentSeeds()
{
    Seed("silent_switches", "readme-user", "/S \"/USER=Ann Lee\" /FILES=hello.prc /LOG=C:\\Temp\\install.log");
    Seed("silent_switches", "readme-folder", "/S /D=C:\\Emulator\\Files");
    Seed("silent_switches", "other-words", "/USER=Ann /VERYSILENT \"/FILES=, a.prc ,b.pdb,\" /q");
    Seed("silent_switches", "bit-5-bytes", "/S \"\x0f" "D=C:\\out\" \"/D\x1d" "x\"");
    Seed("silent_switches", "user-with-folder", "/quiet /D=\"C:\\My Files\\\" /user=Bob /user=Cy");
    Seed("silent_switches", "long-folder", "/SILENT /D=C:\\" + std::string(TEMP_FOLDER_LIMIT, 'd'));
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_seeds SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    // Whole paths: the compile below changes the current folder.
    char resolved[PATH_MAX];
    mkdir(argv[2], 0755);
    Check(realpath(argv[1], resolved) != nullptr, std::string("no folder ") + argv[1]);
    std::string source = resolved;
    Check(realpath(argv[2], resolved) != nullptr, std::string("no folder ") + argv[2]);
    g_out = resolved;
    const std::string payload = CompileExample(source);
    SetupSeeds(payload, source);
    CommandSeeds(source);
    TextSeeds(payload, source);
    BrandingSeeds(source);
    SilentSeeds();
    return 0;
}
