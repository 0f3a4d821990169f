// Runs natively and under Wine: both hosts must leave a cut or grown file's position at its
// new end, since the writers go on writing there without a seek of their own.
#include <gtest/gtest.h>

#include "platform/host.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

TEST(HostFile, SetFileLengthLeavesThePositionAtTheNewEnd)
{
    ScratchFolder folder;
    const struct { long long length; std::string after; } cases[] = {
        { 4, "0123X" },                               // cut back
        { 0, "X" },                                   // cut to nothing
        { 12, std::string("0123456789\0\0X", 13) },   // grown with zeros
    };
    for (const auto &c : cases) {
        const std::string path = folder.File("file-" + std::to_string(c.length));
        HostFile file = HostOpenUpdate(path.c_str());
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(0, HostWrite(file, "0123456789", 10));
        EXPECT_EQ(0, HostSetFileLength(file, c.length));
        EXPECT_EQ(0, HostWrite(file, "X", 1));
        EXPECT_EQ(0, HostClose(file));
        EXPECT_EQ(c.after, ReadBytes(path)) << "cut to " << c.length << ", then one byte written";
    }
}
