#include <gtest/gtest.h>

#include <vector>

#include "payload/record_check.h"
#include "payload/scan.h"
#include "payload/signature.h"
#include "text/message_log.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

struct Visit {
    long long offset;
    int type;
};

// The context must point to a vector of Visit. Returning 0 lets the walk go on.
static int Remember(void *context, long long offset, const SetupRecordHeader *header)
{
    ((std::vector<Visit> *)context)->push_back({ offset, header->type });
    return 0;
}

// The last record a walk reaches is visited whatever ends the walk: the one whose data runs
// past the end, and the one whose length no walk can pass, so that every reader lists it alike.
TEST(VisitPayload, VisitsEachRecordInOrderTheLastOneReachedIncluded)
{
    // The first record holds the three bytes "lic", so the second starts one header and 3 bytes
    // after the stub.
    const long long second = STUB_LENGTH + RECORD_HEADER_SIZE + 3;
    // The second record claims 9 bytes but has 2, or claims -1; either way it is visited before
    // the walk ends. The four bytes of "tail" are too few for a header, so nothing is visited
    // there.
    const struct { std::string payload; int end; std::vector<long long> offsets; } cases[] = {
        { Written(REC_LICENSE, "", "lic") + Written(REC_FILE, "a.prc", "aa"), WALK_AT_END,
          { STUB_LENGTH, second } },
        { Written(REC_LICENSE, "", "lic") + Header(REC_FILE, "a.prc", 9) + "aa", WALK_PAST_END,
          { STUB_LENGTH, second } },
        { Written(REC_LICENSE, "", "lic") + Header(REC_FILE, "a.prc", -1), WALK_BROKEN, { STUB_LENGTH, second } },
        { Written(REC_LICENSE, "", "lic") + "tail", WALK_SHORT_TAIL, { STUB_LENGTH } },
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        WriteBytes(folder.File("setup.exe"), Stub() + c.payload);
        OpenedFile file(folder.File("setup.exe"));
        SetupPayload payload;
        ASSERT_EQ(0, OpenPayload(file.file, &payload));
        std::vector<Visit> visits;
        long long walkEnd;
        EXPECT_EQ(c.end, VisitPayload(&payload, Remember, &visits, &walkEnd));
        std::vector<long long> offsets;
        for (const Visit &visit : visits)
            offsets.push_back(visit.offset);
        EXPECT_EQ(c.offsets, offsets) << "walk end " << c.end;
        EXPECT_EQ(REC_LICENSE, visits[0].type);
    }
}

static int StopAtTheSecond(void *context, long long offset, const SetupRecordHeader *header)
{
    // Stores first and counts afterwards, so the record that stops the walk is itself in the list.
    Remember(context, offset, header);
    // The comparison yields 1 at the second record, and a nonzero result ends the walk.
    return ((std::vector<Visit> *)context)->size() == 2;
}

TEST(VisitPayload, AVisitorStopsTheWalkAfterItsRecordAndEveryEndHasAName)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub() + Written(REC_LICENSE, "", "l") + Written(REC_FILE, "a.prc", "a") +
                                             Written(REC_FILE, "b.prc", "b"));
    OpenedFile file(folder.File("setup.exe"));
    SetupPayload payload;
    ASSERT_EQ(0, OpenPayload(file.file, &payload));
    std::vector<Visit> visits;
    long long walkEnd;
    EXPECT_EQ(WALK_STOPPED, VisitPayload(&payload, StopAtTheSecond, &visits, &walkEnd));
    // The third record is intact, so only the visitor's answer can have kept it out.
    EXPECT_EQ(2u, visits.size());

    // Indexed by the walk end's value: the names must stand in the enum's order, with one for each
    // value below WALK_END_COUNT, or the loop reads a wrong or absent entry. WALK_STOPPED has no
    // place in this table and is compared separately.
    const char *const names[] = { "at_end", "past_end", "short_tail", "broken", "unreadable" };
    for (int end = 0; end < WALK_END_COUNT; ++end)
        EXPECT_STREQ(names[end], WalkEndName(end));
    EXPECT_STREQ("stopped", WalkEndName(WALK_STOPPED));
}

TEST(CheckRecordData, TellsWholeDataFromCutAndDamagedData)
{
    std::string damaged = Written(REC_FILE, "d.pdb", "data");
    // Flips one bit in the last data byte, so the length still fits and only the comparison with
    // the record's mark can tell.
    damaged.back() ^= 1;
    std::string unmarked = Record(REC_FILE, "u.pdb", "data");
    unmarked.back() ^= 1;  // no mark: nothing to compare the bytes with
    // cut is the number of bytes taken off the end of the file. With 1, the header still promises
    // four bytes but three remain, which is reported as past the end and not as a mismatch.
    const struct { std::string record; long long cut; int check; } cases[] = {
        { Written(REC_FILE, "w.pdb", "data"), 0, RECORD_DATA_WHOLE },
        { Written(REC_INFORMATION, "", std::string(300000, 'i')), 0, RECORD_DATA_WHOLE },  // more than a block
        { damaged, 0, RECORD_DATA_MISMATCH },
        { unmarked, 0, RECORD_DATA_WHOLE },
        { Written(REC_FILE, "c.pdb", "data"), 1, RECORD_DATA_PAST_END },
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        std::string bytes = Stub() + c.record;
        WriteBytes(folder.File("setup.exe"), bytes.substr(0, bytes.size() - c.cut));
        OpenedFile file(folder.File("setup.exe"));
        SetupPayload payload;
        ASSERT_EQ(0, OpenPayload(file.file, &payload));
        SetupRecordHeader header;
        ASSERT_EQ(0, ReadRecordHeader(&payload, STUB_LENGTH, &header));
        EXPECT_EQ(c.check, CheckRecordData(&payload, STUB_LENGTH, &header)) << header.name;
    }
}

// Global because the sink is a plain function that receives only the text and has no context to
// store it through.
static std::vector<std::string> g_sunk;

static void Sink(const char *text)
{
    g_sunk.push_back(text);
}

TEST(MessageSink, SeesEveryEntryEvenThoseTheFullLogDrops)
{
    ClearMessageLog();
    g_sunk.clear();
    SetMessageSink(Sink);
    // With its three-byte line ending this entry takes 4997 bytes and leaves too little room for
    // the ones that follow.
    LogMessage(std::string(4994, 'x').c_str());
    LogMessage("dropped by the log");
    LogOpenFailure("a.prc");
    // Detaches the sink, so "after" must be absent from the list and later tests do not write into
    // it.
    SetMessageSink(nullptr);
    LogMessage("after");
    // LogOpenFailure accounts for the last three entries: the message, the path and a single
    // blank.
    EXPECT_EQ((std::vector<std::string>{ std::string(4994, 'x'), "dropped by the log",
                                         "Packwright Error - Could not open file.", "a.prc", " " }),
              g_sunk);
    EXPECT_EQ(4997u, g_messageLog.used) << "the log kept its first entry only";
}
