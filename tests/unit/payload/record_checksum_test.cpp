#include <gtest/gtest.h>

#include <string.h>

#include "payload/crc32.h"
#include "payload/record_checksum.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// A sealed header holds for its own data only, and the sum covers the name, the length and
// the type as much as the data; a header of the older mark sums the data alone.
TEST(RecordChecksum, ASealHoldsForItsDataAndHeaderOnly)
{
    const char data[] = "licence text";
    const long long length = (long long)sizeof data - 1;
    SetupRecordHeader sealed;
    memset(&sealed, 0, sizeof sealed);
    sealed.length = (int32_t)length;
    sealed.type = REC_LICENSE;
    SealRecordHeader(&sealed, Crc32Update(RecordHeaderSum(&sealed), data, (size_t)length));
    EXPECT_EQ(0, memcmp(sealed.checksumMark, "CRC2", 4));

    SetupRecordHeader otherType = sealed, otherName = sealed, dataOnly = sealed, unmarked = sealed;
    otherType.type = REC_INFORMATION;
    otherName.name[0] = 'x';
    memcpy(dataOnly.checksumMark, "CRC1", 4);
    dataOnly.checksum = Crc32Update(0, data, (size_t)length);
    memset(unmarked.checksumMark, 0, 4);
    unmarked.checksum = 0;
    const struct { const char *what; const SetupRecordHeader *header; const char *bytes; bool holds; } cases[] = {
        { "sealed", &sealed, data, true },
        { "sealed, one byte changed", &sealed, "licence texT", false },
        { "another type", &otherType, data, false },
        { "another name", &otherName, data, false },
        { "the data's own sum", &dataOnly, data, true },
        { "no mark", &unmarked, "anything at all", true },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.holds, RecordBytesHold(c.header, c.bytes, (size_t)length) == 1) << c.what;
        ScratchFolder folder;
        WriteBytes(folder.File("data"), std::string(c.bytes, (size_t)length) + "after");
        OpenedFile file(folder.File("data"));
        EXPECT_EQ(c.holds ? 0 : (int)RECORD_SUM_FAILS, CopyCheckedBytes(file.file, NULL, c.header, NULL)) << c.what;
    }
}
