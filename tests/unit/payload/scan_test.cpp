#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "payload/scan.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

struct ScanResult {
    int result;
    int count;
    long long licenceOffset;
    FileList files;
};

static ScanResult Scan(const std::string &payload)
{
    ScratchFolder folder;
    WriteBytes(folder.File("setup.exe"), Stub() + payload);
    ScanResult scan = {};
    ClearMessageLog();
    OpenedFile setup(folder.File("setup.exe"));
    scan.result = ScanPayload(setup.Payload(), &scan.files, &scan.count, MAX_FILE_ENTRIES, &scan.licenceOffset);
    return scan;
}

TEST(ScanPayload, ListsFilesInOrderAndFindsTheFirstLicence)
{
    std::string payload = Record(REC_FILE, "a.prc", "AAAA") + Record(REC_LICENSE, "", "first") +
                          Record(REC_AGREE, "", "") + Record(REC_INFORMATION, "", "info") +
                          Record(REC_LICENSE, "", "second") + Record(REC_FILE, "b.pdb", "");
    ScanResult scan = Scan(payload);
    EXPECT_EQ(0, scan.result);
    ASSERT_EQ(2, scan.count);
    EXPECT_STREQ("a.prc", scan.files.entries[0].name);
    EXPECT_STREQ("b.pdb", scan.files.entries[1].name);
    EXPECT_EQ(STUB_LENGTH + 272 + 4, scan.licenceOffset);
    EXPECT_EQ(0, scan.files.entries[0].selected);
}

TEST(ScanPayload, WithoutALicenceTheOffsetStaysMinusOne)
{
    ScanResult scan = Scan(Record(REC_FILE, "a.prc", "x"));
    EXPECT_EQ(1, scan.count);
    EXPECT_EQ(-1, scan.licenceOffset);
}

TEST(ScanPayload, ListsOnlyTheFirstHundredFiles)
{
    std::string payload;
    for (int i = 0; i < 101; ++i)
        payload += Record(REC_FILE, "f" + std::to_string(i) + ".prc", "d");
    payload += Record(REC_LICENSE, "", "late licence");
    ScanResult scan = Scan(payload);
    EXPECT_EQ(100, scan.count);
    EXPECT_STREQ("f99.prc", scan.files.entries[99].name);
    EXPECT_GT(scan.licenceOffset, 0) << "the walk goes on past the hundredth file";
}

TEST(ScanPayload, EndsTheWalkAtDamagedOrTruncatedHeaders)
{
    const std::string good = Record(REC_FILE, "good.prc", "data");
    const struct { const char *what; std::string payload; int count; } cases[] = {
        { "file ends inside a header", good + Header(REC_FILE, "cut.prc", 0).substr(0, 100), 1 },
        { "data runs past the end", good + Header(REC_FILE, "long.prc", 1000) + "abc", 2 },
        // -272 would point back at the same header and loop for ever.
        { "negative length", good + Header(REC_FILE, "neg.prc", -272) + good, 2 },
        { "length overflows the offset", good + Header(REC_FILE, "huge.prc", 0x7FFFFFFF) + good, 2 },
    };
    for (const auto &c : cases) {
        ScanResult scan = Scan(c.payload);
        EXPECT_EQ(c.count, scan.count) << c.what;
    }
}

TEST(ScanPayload, CutsANameWithoutItsNulAt255Characters)
{
    std::string header = Header(REC_FILE, std::string(256, 'n'), 0);
    ScanResult scan = Scan(header);
    ASSERT_EQ(1, scan.count);
    EXPECT_EQ(std::string(255, 'n'), scan.files.entries[0].name);
}

TEST(ScanPayload, AnUnreadableSetupLogsAndLeavesAnEmptyList)
{
    FileList files;
    int count = 7;
    long long licence = 7;
    ClearMessageLog();
    OpenedFile setup("no/such/setup.exe");
    EXPECT_EQ(-1, ScanPayload(setup.Payload(), &files, &count, MAX_FILE_ENTRIES, &licence));
    EXPECT_EQ(0, count);
    EXPECT_EQ(-1, licence);
    EXPECT_EQ("Error in setup file.\r\r\n", Log());
}

struct Visit {
    long long offset;
    int type;
};

static int Remember(void *context, long long offset, const SetupRecordHeader *header)
{
    ((std::vector<Visit> *)context)->push_back({ offset, header->type });
    return 0;
}

// The last record a walk reaches is visited whatever ends the walk: the one whose data runs
// past the end, and the one whose length no walk can pass, so that every reader lists it alike.
TEST(VisitPayload, VisitsEachRecordInOrderTheLastOneReachedIncluded)
{
    const long long second = STUB_LENGTH + RECORD_HEADER_SIZE + 3;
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
    Remember(context, offset, header);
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
    EXPECT_EQ(2u, visits.size());

    const char *const names[] = { "at_end", "past_end", "short_tail", "broken", "unreadable" };
    for (int end = 0; end < WALK_END_COUNT; ++end)
        EXPECT_STREQ(names[end], WalkEndName(end));
    EXPECT_STREQ("stopped", WalkEndName(WALK_STOPPED));
}

// Every reader takes a record's data extent from the walk's one rule: the bytes present stop
// at the payload's end (a certificate table's start for a signed setup), and a negative
// length has none.
TEST(RecordDataAt, CountsTheBytesBeforeThePayloadsEnd)
{
    const long long at = STUB_LENGTH, start = at + RECORD_HEADER_SIZE;
    const struct { const char *what; int32_t length; long long end; long long present; int whole; } cases[] = {
        { "ends at the end", 10, start + 10, 10, 1 },
        { "ends before it", 10, start + 11, 10, 1 },
        { "one byte short", 10, start + 9, 9, 0 },
        { "no data present", 10, start, 0, 0 },
        { "empty", 0, start, 0, 1 },
        { "negative length", -5, start + 10, 0, 0 },
    };
    for (const auto &c : cases) {
        SetupPayload payload = { NULL, c.end, 0, 0 };
        SetupRecordHeader header;
        memset(&header, 0, sizeof header);
        header.length = c.length;
        RecordData data = RecordDataAt(&payload, at, &header);
        EXPECT_EQ(start, data.start) << c.what;
        EXPECT_EQ(c.present, data.present) << c.what;
        EXPECT_EQ(c.whole, data.whole) << c.what;
    }
}
