#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "text/message_log.h"

TEST(MessageLog, KeepsEntriesThatFitAndDropsOthers)
{
    const struct { int length; bool kept; } cases[] = { { 0, true }, { 4996, true }, { 4997, false } };
    for (const auto &c : cases) {
        ClearMessageLog();
        LogMessage(std::string(c.length, 'x').c_str());
        EXPECT_EQ(c.kept, g_messageLog.used != 0) << "entry of " << c.length << " bytes";
    }
}

TEST(MessageLog, SeparatesEntriesWithTwoReturnsAndALineFeed)
{
    ClearMessageLog();
    LogMessage("one");
    LogMessage("");
    LogMessage("two");
    EXPECT_STREQ("one\r\r\n\r\r\ntwo\r\r\n", g_messageLog.text);
    EXPECT_EQ(15u, g_messageLog.used);
}

TEST(MessageLog, AFullLogDropsEvenEmptyEntriesButTerminatesInItsLastByte)
{
    ClearMessageLog();
    LogMessage(std::string(4996, 'x').c_str());
    EXPECT_EQ(4999u, g_messageLog.used);
    EXPECT_EQ('\0', g_messageLog.text[4999]);
    LogMessage("");
    EXPECT_EQ(4999u, g_messageLog.used);
}

TEST(MessageLog, AShortEntryStillFitsAfterALongOneWasDropped)
{
    ClearMessageLog();
    LogMessage(std::string(4000, 'x').c_str());
    LogMessage(std::string(1000, 'y').c_str());
    LogMessage("ok");
    EXPECT_EQ(std::string(4000, 'x') + "\r\r\nok\r\r\n", g_messageLog.text);
}

TEST(MessageLog, AnOpenFailureIsThreeEntries)
{
    ClearMessageLog();
    LogOpenFailure("C:\\dir\\App.prc");
    EXPECT_STREQ("Packwright Error - Could not open file.\r\r\nC:\\dir\\App.prc\r\r\n \r\r\n",
                 g_messageLog.text);
}

TEST(MessageLog, ShowsControlCharactersAsQuestionMarksSoAnEntryStaysOneLine)
{
    ClearMessageLog();
    LogMessage("forged\r\nAll files were installed and verified.\r\n.prc (installed)");
    LogMessage("\x01\x1f\x7f\t|\x20\x7e\x80\xe9\xff|");
    EXPECT_STREQ("forged??All files were installed and verified.??.prc (installed)\r\r\n"
                 "????| ~\x80\xe9\xff|\r\r\n",
                 g_messageLog.text);
}

TEST(MessageLog, ANamedEntryIsWholeOrItsNameCutToWhatTheLogCouldHold)
{
    const struct { size_t nameLength; size_t kept; } cases[] = {
        { 10, 10 }, { 4989, 4989 }, { 4990, 4989 }, { 20000, 4989 },  // 4999 bytes at most, with "<" and "> (added)"
    };
    for (const auto &c : cases) {
        std::string seen;
        static std::string *sink;
        sink = &seen;
        SetMessageSink([](void *, const char *text) { *sink = text; }, nullptr);
        ClearMessageLog();
        LogNamed("<", std::string(c.nameLength, 'n').c_str(), "> (added)");
        SetMessageSink(nullptr, nullptr);
        EXPECT_EQ("<" + std::string(c.kept, 'n') + "> (added)", seen) << c.nameLength;
    }
}

// Each sink gets the entry as the report shows it, so none has to mask it again (the page's
// sink never did), also when the log is too full to keep it, and with the context it was set with.
TEST(MessageSink, SeesEachEntryMaskedWithItsContext)
{
    const struct { size_t alreadyLogged; bool kept; } cases[] = { { 0, true }, { 4990, false } };
    for (const auto &c : cases) {
        ClearMessageLog();
        LogMessage(std::string(c.alreadyLogged, 'x').c_str());
        std::vector<std::string> seen;
        SetMessageSink([](void *context, const char *text) { ((std::vector<std::string> *)context)->push_back(text); },
                       &seen);
        LogMessage("a\nb\x1b[2J\x7f\xe9 (installed)");
        SetMessageSink(nullptr, nullptr);
        EXPECT_EQ(std::vector<std::string>{ "a?b?[2J?\xe9 (installed)" }, seen) << c.alreadyLogged;
        EXPECT_EQ(c.kept, strstr(g_messageLog.text, "a?b?[2J?\xe9 (installed)\r\r\n") != nullptr) << c.alreadyLogged;
    }
}

static std::vector<std::string> g_sunk;

static void Sink(void *, const char *text)
{
    g_sunk.push_back(text);
}

TEST(MessageSink, SeesEveryEntryEvenThoseTheFullLogDrops)
{
    ClearMessageLog();
    g_sunk.clear();
    SetMessageSink(Sink, nullptr);
    LogMessage(std::string(4994, 'x').c_str());
    LogMessage("dropped by the log");
    LogOpenFailure("a.prc");
    SetMessageSink(nullptr, nullptr);
    LogMessage("after");
    EXPECT_EQ((std::vector<std::string>{ std::string(4994, 'x'), "dropped by the log",
                                         "Packwright Error - Could not open file.", "a.prc", " " }),
              g_sunk);
    EXPECT_EQ(4997u, g_messageLog.used) << "the log kept its first entry only";
}
