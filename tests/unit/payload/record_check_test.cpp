#include <gtest/gtest.h>

#include "payload/record_check.h"
#include "payload/scan.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

TEST(CheckRecordData, TellsWholeDataFromCutAndDamagedData)
{
    std::string damaged = Written(REC_FILE, "d.pdb", "data");
    damaged.back() ^= 1;
    std::string unmarked = Record(REC_FILE, "u.pdb", "data");
    unmarked.back() ^= 1;  // no mark: nothing to compare the bytes with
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
