#include <gtest/gtest.h>

#include <string.h>

#include "payload/scan.h"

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
