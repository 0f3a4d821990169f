#include <gtest/gtest.h>

#include <stdlib.h>

#include "payload/record_text.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// Loads a text record's data the way the installer does: from just after its header.
static std::string LoadText(const std::string &data, long long length)
{
    return LoadFirstText(Header(REC_INFORMATION, "", (int32_t)length) + data);
}

TEST(LoadRecordText, ShowsTextsReadyForTheEditControl)
{
    const struct { const char *what; std::string data; long long length; std::string shown; } cases[] = {
        { "line feeds become CR LF", "a\nb\n", 4, "a\r\nb\r\n" },
        { "a lone CR stays", "a\rb", 3, "a\rb" },
        { "empty text", "", 0, "" },
        { "cut short by the end of the file", "abc", 10, "abc" },
        { "shown up to a NUL", std::string("ab\0cd", 5), 5, "ab" },
        { "negative length is passed over", "abc", -1, "<none>" },
        { "absurd length is passed over", "abc", 0x7FFFFFFF, "<none>" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown, LoadText(c.data, c.length)) << c.what;
}

// The one loader gives the bytes as stored and what the installer makes of them, so that
// `show` and the page tell the same texts apart as the dialogs do: the dialogs' expansion is
// taken on top of it, and a text they pass over is still given where its bytes are there.
TEST(LoadRawRecordText, GivesTheStoredBytesAndTheInstallersVerdict)
{
    std::string checked = Written(REC_LICENSE, "", "a\nb\r\n");
    std::string damaged = checked;
    damaged[RECORD_HEADER_SIZE] ^= 0x20;
    const struct { const char *what; std::string payload; int verdict; const char *bytes; int length; } cases[] = {
        { "checked, whole", checked, RECORD_DATA_WHOLE, "a\nb\r\n", 5 },
        { "checked, cut short", checked.substr(0, checked.size() - 2), RECORD_DATA_PAST_END, "a\nb", 3 },
        { "checked, damaged", damaged, RECORD_DATA_MISMATCH, "A\nb\r\n", 5 },
        { "no checksum, cut short", Header(REC_LICENSE, "", 9) + "abc", RECORD_DATA_WHOLE, "abc", 3 },
        { "negative length", Header(REC_LICENSE, "", -1) + "abc", RECORD_DATA_PAST_END, nullptr, 0 },
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        WriteBytes(folder.File("setup.exe"), Stub() + c.payload);
        OpenedFile setup(folder.File("setup.exe"));
        const SetupPayload *payload = setup.Payload();
        SetupRecordHeader header;
        ASSERT_EQ(0, ReadRecordHeader(payload, STUB_LENGTH, &header)) << c.what;
        char *text;
        int length;
        EXPECT_EQ(c.verdict, LoadRawRecordText(payload, STUB_LENGTH, &header, &text, &length)) << c.what;
        EXPECT_EQ(c.length, length) << c.what;
        if (c.bytes)
            EXPECT_EQ(std::string(c.bytes, (size_t)c.length), text ? std::string(text, (size_t)length) : "<null>") << c.what;
        else
            EXPECT_EQ(nullptr, text) << c.what;
        free(text);
        char *shown = LoadShownRecordText(payload, STUB_LENGTH, &header, &length);
        EXPECT_EQ(c.verdict == RECORD_DATA_WHOLE, shown != nullptr) << c.what;
        free(shown);
    }
}
