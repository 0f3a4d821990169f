#include <gtest/gtest.h>

#include <windows.h>

#include "builder/command_file.h"
#include "payload/setup_format.h"
#include "platform/host.h"
#include "tests/unit/test_support.h"
#include "text/windows1252.h"

using namespace testing_support;

// A UTF-8 command file names a file in a folder whose name the ANSI code page cannot spell
// (Greek capital omega, outside Windows-1252): only the wide path reaches it.
TEST(Utf8PathsWin32, AUtf8CommandFileOpensItsFilesByTheirWideNames)
{
    ScratchFolder folder;
    std::filesystem::create_directory(std::filesystem::u8path(folder.File("\xce\xa9")));
    std::ofstream(std::filesystem::u8path(folder.File("\xce\xa9/Caf\xc3\xa9.prc")), std::ios::binary) << "C";
    WriteBytes(folder.File("setup.exe"), Stub());
    WriteBytes(folder.File("commands.txt"), "~ADD\n" + folder.File("\xce\xa9/Caf\xc3\xa9.prc") + "\n");
    ClearMessageLog();
    EXPECT_EQ(0, CompileCommandFile(folder.File("setup.exe").c_str(), folder.File("commands.txt").c_str()));
    EXPECT_EQ(Stub() + Written(REC_FILE, "Caf\xe9.prc", "C"), ReadBytes(folder.File("setup.exe")));
    EXPECT_EQ("Caf\xe9.prc (added)\r\r\n", Log());

    char full[MAX_PATH];
    EXPECT_EQ(0, HostFullPathUtf8((folder.File("\xce\xa9/Caf\xc3\xa9.prc") + "\\.").c_str(), full, sizeof full));
    EXPECT_STREQ("Caf\xc3\xa9.prc", strrchr(full, '\\') + 1) << "the system's own path rules apply";
    EXPECT_EQ(-1, HostFullPathUtf8("\xe9.prc", full, sizeof full)) << "no UTF-8";
    EXPECT_EQ(nullptr, HostOpenReadUtf8("\xe9.prc"));
}

// Why the compilers convert with the table in text/windows1252 rather than with the system's
// converter: Windows maps the five bytes Windows-1252 leaves undefined to U+0081, U+008D,
// U+008F, U+0090 and U+009D and back, where a record name or text must not get those control
// characters. Everywhere else the two agree, character for character.
TEST(Utf8PathsWin32, TheSystemConverterDiffersFromTheTableOnlyInTheFiveUndefinedBytes)
{
    std::string differing;
    for (unsigned code = 1; code < 0x10000; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        WCHAR wide = (WCHAR)code;
        char byte = 0;
        BOOL usedDefault = FALSE;
        int count = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &wide, 1, &byte, 1, NULL, &usedDefault);
        int system = count == 1 && !usedDefault ? (unsigned char)byte : -1;
        if (system != Windows1252Byte(code))
            differing += std::to_string(code) + " ";
    }
    EXPECT_EQ("129 141 143 144 157 ", differing);
}
