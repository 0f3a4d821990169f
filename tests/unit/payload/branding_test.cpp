#include <gtest/gtest.h>

#include <string.h>

#include "builder/command_file.h"
#include "payload/branding.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

namespace {

std::string Int16(int value)
{
    return std::string{ (char)(value & 255), (char)(value >> 8) };
}

// A bitmap file byte by byte: the 14-byte file header, an information header of `infoSize`
// bytes (40, or 108 and 124 as ImageMagick writes them) whose masks, when given, stand at
// its offset 40 or, after a 40-byte header, follow it; then `pixels`.
std::string BitmapFile(int32_t width, int32_t height, int bits, int32_t compression, const std::string &pixels,
                       int infoSize = 40, const std::string &masks = "")
{
    std::string info = Int32(infoSize) + Int32(width) + Int32(height) + Int16(1) + Int16(bits) +
                       Int32(compression) + Int32((int32_t)pixels.size()) + Int32(2835) + Int32(2835) +
                       Int32(0) + Int32(0);
    if (infoSize > 40)
        info += (masks + std::string(infoSize, '\0')).substr(0, infoSize - 40);
    else
        info += masks;
    const int32_t pixelsAt = 14 + (int32_t)info.size();
    return "BM" + Int32(pixelsAt + (int32_t)pixels.size()) + Int32(0) + Int32(pixelsAt) + info + pixels;
}

// The colour of a banner's pixel: no two rows nor two columns are alike, so a row or a
// channel taken from the wrong place shows.
unsigned char Colour(int row, int column, int channel)  // channel 0 blue, 1 green, 2 red
{
    return (unsigned char)(row * 5 + column * 3 + channel * 101);
}

// The banner's rows as the record holds them: bottom row (row 0) first, blue green red,
// each row padded with zeros.
std::string BannerPixels()
{
    std::string pixels(BANNER_PIXELS_SIZE, '\0');
    for (int row = 0; row < BANNER_HEIGHT; ++row)
        for (int column = 0; column < BANNER_WIDTH; ++column)
            for (int channel = 0; channel < 3; ++channel)
                pixels[row * BANNER_ROW_SIZE + column * 3 + channel] = (char)Colour(row, column, channel);
    return pixels;
}

// The same pixels as a file stores them: `order` gives each stored byte of a pixel as a
// channel (0 blue, 1 green, 2 red, 3 a fourth byte, written 0x80), rows top row first when
// `topDown`, each padded to 4 bytes with `padding`.
std::string FilePixels(const std::string &order, bool topDown, char padding = '\0')
{
    std::string pixels;
    for (int i = 0; i < BANNER_HEIGHT; ++i) {
        int row = topDown ? BANNER_HEIGHT - 1 - i : i;
        std::string stored;
        for (int column = 0; column < BANNER_WIDTH; ++column)
            for (char channel : order)
                stored += channel == '3' ? (char)0x80 : (char)Colour(row, column, channel - '0');
        stored.resize((stored.size() + 3) / 4 * 4, padding);
        pixels += stored;
    }
    return pixels;
}

// Three masks, red, green and blue, as a bitmap's header holds them.
std::string Masks(uint32_t red, uint32_t green, uint32_t blue)
{
    return Int32((int32_t)red) + Int32((int32_t)green) + Int32((int32_t)blue);
}

std::string Line(const std::string &text)
{
    return text + std::string(BRANDING_LINE_SIZE - text.size(), '\0');
}

struct CompiledSetup {
    ScratchFolder folder;
    int failed = -1;
    // Writes the banner file (when given) and compiles `commands` (where BANNER stands for
    // its path) into Stub(); returns what was appended.
    std::string Compile(std::string commands, const std::string &bitmap = "")
    {
        ClearMessageLog();
        std::string bannerPath = folder.File("banner.bmp");
        if (!bitmap.empty())
            WriteBytes(bannerPath, bitmap);
        for (size_t at; (at = commands.find("BANNER.bmp")) != std::string::npos;)
            commands.replace(at, 10, bannerPath);
        WriteBytes(folder.File("commands.txt"), commands);
        if (!std::filesystem::exists(folder.File("setup.exe")))
            WriteBytes(folder.File("setup.exe"), Stub());
        EXPECT_EQ(0, CompileCommandFileReported(folder.File("setup.exe").c_str(), folder.File("commands.txt").c_str(),
                                                nullptr, &failed));
        return ReadBytes(folder.File("setup.exe")).substr(STUB_LENGTH);
    }
};

}  // namespace

TEST(BrandingKeywords, WriteOneRecordAfterTheOthersWithTheBannerAndTheTwoLines)
{
    CompiledSetup setup;
    std::string payload = setup.Compile("~NOTICE\nMade by Ann & Co.\nhttps://ann.example.org/\nignored\n"
                                        "~BANNER BANNER.bmp trailing words\nignored too\n~LICENSE\nL\n",
                                        BitmapFile(325, 51, 24, 0, BannerPixels()));
    const std::string data = Int32(BRANDING_LINES | BRANDING_BANNER) + Line("Made by Ann & Co.") +
                             Line("https://ann.example.org/") + BannerPixels();
    EXPECT_TRUE(SameBytes(Written(REC_LICENSE, "", "L\n") + Written(REC_BRANDING, "", data), payload));
    EXPECT_EQ(0, setup.failed);
    EXPECT_EQ("Success : Command file processed", std::string(COMPILE_SUCCEEDED));
    EXPECT_EQ("", Log());
}

// A UTF-8 command file names its banner as it names the files it adds: as spelt there (on
// Windows by the wide name). A ~NOTICE line that Windows-1252 cannot spell whole is said
// once, as a text is.
TEST(BrandingKeywords, AUtf8FileOpensItsBannerAsSpeltAndSaysWhenANoticeLineBecameQuestionMarks)
{
    CompiledSetup setup;
    const std::string name = "B\xc3\xa4nner\xe2\x82\xac.bmp";
    std::ofstream(std::filesystem::u8path(setup.folder.File(name)), std::ios::binary)
        << BitmapFile(325, 51, 24, 0, BannerPixels());
    std::string payload = setup.Compile("~NOTICE\nPet\xc5\x91" "fi & Co.\nhttps://example.org/\n~BANNER " +
                                        setup.folder.File(name) + "\n");
    const std::string data = Int32(BRANDING_LINES | BRANDING_BANNER) + Line("Pet?fi & Co.") +
                             Line("https://example.org/") + BannerPixels();
    EXPECT_TRUE(SameBytes(Written(REC_BRANDING, "", data), payload));
    EXPECT_EQ(0, setup.failed);
    EXPECT_EQ("~NOTICE text: characters with no Windows-1252 spelling were stored as '?'.\r\r\n", Log());
}

TEST(BrandingKeywords, EachPartAlone)
{
    const struct {
        const char *commands;
        std::string data;
    } cases[] = {
        // One line given: the web line is empty. Lines keep 255 characters at most.
        { "~NOTICE\nonly the notice\n", Int32(BRANDING_LINES) + Line("only the notice") + Line("") },
        { "~NOTICE\n", Int32(BRANDING_LINES) + Line("") + Line("") },
        { "~NOTICE\r\nwindows line\r\nsecond\r\n", Int32(BRANDING_LINES) + Line("windows line") + Line("second") },
        { "~BANNER BANNER.bmp\n", Int32(BRANDING_BANNER) + Line("") + Line("") + BannerPixels() },
    };
    for (const auto &c : cases) {
        CompiledSetup setup;
        EXPECT_TRUE(SameBytes(Written(REC_BRANDING, "", c.data),
                              setup.Compile(c.commands, BitmapFile(325, 51, 24, 0, BannerPixels()))))
            << c.commands;
    }
    CompiledSetup setup;
    std::string payload = setup.Compile("~NOTICE\n" + std::string(300, 'n') + "\n");
    EXPECT_EQ(Line(std::string(255, 'n')).substr(0, 255) + '\0', payload.substr(RECORD_HEADER_SIZE + 4, 256));
}

TEST(BrandingKeywords, AreKeywordsOnlyAsTheWholeFirstWord)
{
    CompiledSetup setup;
    std::string payload = setup.Compile("~LICENSE\n~BANNERS x.bmp\n ~NOTICES\n~notice\n");
    EXPECT_TRUE(SameBytes(Written(REC_LICENSE, "", "~BANNERS x.bmp\n ~NOTICES\n~notice\n"), payload));
}

// Whatever form an editor saved the banner in, the record holds the same 24-bit rows,
// bottom row first.
TEST(ReadBannerBitmap, TakesEachFormEditorsSaveInToTheSameRows)
{
    const std::string rgbx = Masks(0x00FF0000, 0x0000FF00, 0x000000FF);
    const struct {
        const char *what;
        std::string bitmap;
    } cases[] = {
        { "24 bits, bottom row first", BitmapFile(325, 51, 24, 0, FilePixels("012", false)) },
        { "24 bits, bytes in the row padding", BitmapFile(325, 51, 24, 0, FilePixels("012", false, 'x')) },
        { "24 bits, top row first", BitmapFile(325, -51, 24, 0, FilePixels("012", true)) },
        { "32 bits, bottom row first", BitmapFile(325, 51, 32, 0, FilePixels("0123", false)) },
        { "32 bits, top row first", BitmapFile(325, -51, 32, 0, FilePixels("0123", true)) },
        { "bit fields after a 40-byte header", BitmapFile(325, 51, 32, 3, FilePixels("0123", false), 40, rgbx) },
        { "bit fields in a 108-byte header", BitmapFile(325, -51, 32, 3, FilePixels("0123", true), 108, rgbx) },
        { "bit fields in a 124-byte header, alpha mask too",
          BitmapFile(325, 51, 32, 3, FilePixels("0123", false), 124, rgbx + Int32((int32_t)0xFF000000)) },
        { "bit fields, red first and the fourth byte leading",
          BitmapFile(325, 51, 32, 3, FilePixels("3210", false), 40, Masks(0x0000FF00, 0x00FF0000, 0xFF000000)) },
        { "24 bits with a 124-byte header", BitmapFile(325, 51, 24, 0, FilePixels("012", false), 124) },
    };
    for (const auto &c : cases) {
        CompiledSetup setup;
        std::string payload = setup.Compile("~BANNER BANNER.bmp\n", c.bitmap);
        EXPECT_TRUE(SameBytes(Written(REC_BRANDING, "", Int32(BRANDING_BANNER) + Line("") + Line("") + BannerPixels()),
                              payload))
            << c.what;
        EXPECT_EQ("", Log()) << c.what;
    }
}

// Masks wider or narrower than 8 bits are scaled to 0..255: 10 bits by their top 8, 5 bits
// up to the full range.
TEST(ReadBannerBitmap, ScalesMasksOfOtherWidths)
{
    const struct {
        uint32_t pixel;
        uint32_t masks[3];
        unsigned char blueGreenRed[3];
    } cases[] = {
        { 0x3FF00000u | (512u << 10) | 4u, { 0x3FF00000, 0x000FFC00, 0x000003FF }, { 1, 128, 255 } },
        { (31u << 10) | (16u << 5) | 0u, { 0x7C00, 0x03E0, 0x001F }, { 0, 131, 255 } },
    };
    for (const auto &c : cases) {
        std::string pixels;
        for (int i = 0; i < BANNER_WIDTH * BANNER_HEIGHT; ++i)
            pixels += Int32((int32_t)c.pixel);
        ScratchFolder folder;
        WriteBytes(folder.File("b.bmp"), BitmapFile(325, 51, 32, 3, pixels, 40, Masks(c.masks[0], c.masks[1], c.masks[2])));
        std::string banner(BANNER_PIXELS_SIZE, 'x');
        BitmapSize size;
        ASSERT_EQ(0, ReadBannerBitmap(folder.File("b.bmp").c_str(), PATH_UTF8, (unsigned char *)&banner[0], &size));
        for (int at : { 0, BANNER_PIXELS_SIZE - BANNER_ROW_SIZE + 324 * 3 })
            EXPECT_EQ(std::string((const char *)c.blueGreenRed, 3), banner.substr((size_t)at, 3)) << c.masks[0];
    }
}

TEST(BrandingKeywords, ABitmapThatIsNoBannerIsRefusedAndNothingOfTheBrandingIsWritten)
{
    const std::string good = FilePixels("012", false);
    const std::string good32 = FilePixels("0123", false);
    const std::string notABanner = " is not a bitmap of 325 x 51 pixels in 24-bit or 32-bit colour.";
    const struct {
        const char *what;
        std::string bitmap;
        std::string logged;   // after the path
    } cases[] = {
        { "narrower", BitmapFile(324, 51, 24, 0, good), " is 324 x 51 pixels, not 325 x 51." },
        { "taller", BitmapFile(325, 52, 24, 0, good + std::string(BANNER_ROW_SIZE, 'x')),
          " is 325 x 52 pixels, not 325 x 51." },
        { "taller, top row first", BitmapFile(325, -52, 32, 0, good32), " is 325 x 52 pixels, not 325 x 51." },
        { "of another size, its headers only", BitmapFile(320, 50, 24, 0, ""), " is 320 x 50 pixels, not 325 x 51." },
        { "no width", BitmapFile(0, 51, 24, 0, good), notABanner },
        { "no height", BitmapFile(325, 0, 24, 0, good), notABanner },
        { "8 bits", BitmapFile(325, 51, 8, 0, good), notABanner },
        { "16 bits", BitmapFile(325, 51, 16, 0, good), notABanner },
        { "compressed", BitmapFile(325, 51, 24, 1, good), notABanner },
        { "bit fields with 24 bits", BitmapFile(325, 51, 24, 3, good, 40, Masks(0xFF0000, 0xFF00, 0xFF)), notABanner },
        { "a mask of nothing", BitmapFile(325, 51, 32, 3, good32, 40, Masks(0xFF0000, 0, 0xFF)), notABanner },
        { "a header shorter than 40 bytes", BitmapFile(325, 51, 24, 0, good, 12), notABanner },
        { "pixels cut short", BitmapFile(325, 51, 24, 0, good.substr(0, BANNER_PIXELS_SIZE - 1)), notABanner },
        { "32-bit pixels cut short", BitmapFile(325, -51, 32, 0, good32.substr(0, good32.size() - 1)), notABanner },
        { "not a bitmap", "GIF89a" + std::string(100, '\0'), notABanner },
    };
    for (const auto &c : cases) {
        CompiledSetup setup;
        std::string payload = setup.Compile("~NOTICE\nnotice\nweb\n~BANNER BANNER.bmp\n~ADD\n", c.bitmap);
        EXPECT_EQ("", payload) << c.what;
        EXPECT_EQ(1, setup.failed) << c.what;
        EXPECT_EQ("Banner refused: " + setup.folder.File("banner.bmp") + c.logged + "\r\r\n", Log()) << c.what;
    }
}

// The file MakeBannerFileHeader begins is one the reader takes back whole.
TEST(MakeBannerFileHeader, BeginsABitmapFileOfTheRecordsRows)
{
    unsigned char head[BANNER_FILE_HEADER_SIZE];
    MakeBannerFileHeader(head);
    EXPECT_EQ(BitmapFile(325, 51, 24, 0, BannerPixels()), std::string((const char *)head, sizeof head) + BannerPixels());
}

TEST(BrandingKeywords, AMissingBitmapOrNameIsReported)
{
    CompiledSetup missing;
    EXPECT_EQ("", missing.Compile("~BANNER BANNER.bmp\n"));
    EXPECT_EQ(1, missing.failed);
    EXPECT_EQ("Packwright Error - Could not open file.\r\r\n" + missing.folder.File("banner.bmp") + "\r\r\n \r\r\n",
              Log());
    CompiledSetup unnamed;
    EXPECT_EQ("", unnamed.Compile("~BANNER\n"));
    EXPECT_EQ(1, unnamed.failed);
    EXPECT_EQ("~BANNER needs the name of a bitmap file on its line.\r\r\n", Log());
}

TEST(BrandingKeywords, ASetupHoldsOneSet)
{
    CompiledSetup setup;
    const std::string first = setup.Compile("~NOTICE\nfirst\n");
    EXPECT_EQ(first, setup.Compile("~NOTICE\nsecond\n"));
    EXPECT_EQ(1, setup.failed);
    EXPECT_EQ("The setup has a banner and lines already; a setup holds one set.\r\r\n", Log());
}

// Loads the branding of a setup made of Stub() and `payload`.
static int Load(const std::string &payload, Branding *branding)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub() + payload);
    OpenedFile setup(folder.File("setup.exe"));
    SetupPayload opened;
    EXPECT_EQ(0, OpenPayload(setup.file, &opened));
    return LoadBranding(&opened, branding);
}

TEST(LoadBranding, TakesTheFirstWholeRecord)
{
    const std::string data = Int32(BRANDING_LINES | BRANDING_BANNER) + Line("notice") + Line("web") + BannerPixels();
    Branding branding;
    ASSERT_EQ(0, Load(Written(REC_FILE, "a.prc", "A") + Written(REC_BRANDING, "", data) +
                          Written(REC_BRANDING, "", Int32(BRANDING_LINES) + Line("later") + Line("")),
                      &branding));
    EXPECT_EQ(BRANDING_LINES | BRANDING_BANNER, branding.parts);
    EXPECT_STREQ("notice", branding.notice);
    EXPECT_STREQ("web", branding.web);
    ASSERT_NE(nullptr, branding.banner);
    EXPECT_TRUE(BannerPixels() == std::string((const char *)branding.banner, BANNER_PIXELS_SIZE));
    FreeBranding(&branding);
    EXPECT_EQ(nullptr, branding.banner);
}

TEST(LoadBranding, PassesOverWhatIsNotWhole)
{
    const std::string lines = Int32(BRANDING_LINES) + Line("notice") + Line("web");
    std::string damaged = Written(REC_BRANDING, "", lines);
    damaged[RECORD_HEADER_SIZE + 5] ^= 1;
    std::string unterminated = Int32(BRANDING_LINES) + std::string(2 * BRANDING_LINE_SIZE, 'x');
    const struct {
        const char *what;
        std::string payload;
        int result;
    } cases[] = {
        { "none", Written(REC_FILE, "a.prc", "A"), -1 },
        { "checksum", damaged, -1 },
        { "a length of neither kind", Written(REC_BRANDING, "", lines + "x"), -1 },
        { "banner part without its pixels", Written(REC_BRANDING, "", Int32(3) + Line("") + Line("")), -1 },
        { "pixels without the banner part", Written(REC_BRANDING, "", lines + BannerPixels()), -1 },
        { "a part not known", Written(REC_BRANDING, "", Int32(BRANDING_LINES | 4) + Line("") + Line("")), -1 },
        { "no part", Written(REC_BRANDING, "", Int32(0) + Line("notice") + Line("")), -1 },
        { "cut short by the end", Written(REC_BRANDING, "", lines).substr(0, RECORD_HEADER_SIZE + 100), -1 },
        { "lines without their NULs are cut", Written(REC_BRANDING, "", unterminated), 0 },
    };
    for (const auto &c : cases) {
        Branding branding;
        EXPECT_EQ(c.result, Load(c.payload, &branding)) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(std::string(BRANDING_LINE_SIZE - 1, 'x'), branding.notice) << c.what;
            EXPECT_EQ(std::string(BRANDING_LINE_SIZE - 1, 'x'), branding.web) << c.what;
        } else {
            EXPECT_EQ(0, branding.parts) << c.what;
            EXPECT_EQ(nullptr, branding.banner) << c.what;
        }
        FreeBranding(&branding);
    }
}

// What verify and list say of each branding record is the installer's own verdict: the
// record LoadBranding takes is the one judged used, and every other says why not.
TEST(JudgeBrandingRecord, AgreesWithWhatTheInstallerLoads)
{
    const std::string lines = Int32(BRANDING_LINES) + Line("notice") + Line("web");
    std::string damaged = Written(REC_BRANDING, "", lines);
    damaged[RECORD_HEADER_SIZE + 5] ^= 1;
    const struct {
        const char *what;
        std::string first;
        int use;
        int32_t parts;
    } cases[] = {
        { "the lines", Written(REC_BRANDING, "", lines), BRANDING_USED, BRANDING_LINES },
        { "515 bytes", Written(REC_BRANDING, "", lines.substr(1)), BRANDING_WRONG_LENGTH, 0 },
        { "600 bytes", Written(REC_BRANDING, "", lines + std::string(84, 'x')), BRANDING_WRONG_LENGTH, 0 },
        { "a part not known", Written(REC_BRANDING, "", Int32(4) + lines.substr(4)), BRANDING_WRONG_PARTS, 4 },
        { "the banner's part without pixels", Written(REC_BRANDING, "", Int32(BRANDING_BANNER) + lines.substr(4)),
          BRANDING_WRONG_PARTS, BRANDING_BANNER },
        { "checksum", damaged, BRANDING_DAMAGED, 0 },
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        // A second, sound record after the first never counts.
        const std::string second = Written(REC_BRANDING, "", lines);
        WriteBytes(folder.File("setup.exe"), Stub() + c.first + second);
        OpenedFile setup(folder.File("setup.exe"));
        SetupPayload payload;
        ASSERT_EQ(0, OpenPayload(setup.file, &payload));
        SetupRecordHeader header;
        int32_t parts = -1;
        ASSERT_EQ(0, ReadRecordHeader(&payload, STUB_LENGTH, &header));
        EXPECT_EQ(c.use, JudgeBrandingRecord(&payload, STUB_LENGTH, &header, &parts)) << c.what;
        EXPECT_EQ(c.parts, parts) << c.what;
        const long long secondAt = STUB_LENGTH + (long long)c.first.size();
        ASSERT_EQ(0, ReadRecordHeader(&payload, secondAt, &header));
        EXPECT_EQ(BRANDING_NOT_FIRST, JudgeBrandingRecord(&payload, secondAt, &header, &parts)) << c.what;
        Branding branding;
        EXPECT_EQ(c.use == BRANDING_USED ? 0 : -1, LoadBranding(&payload, &branding)) << c.what;
        FreeBranding(&branding);
    }
}
