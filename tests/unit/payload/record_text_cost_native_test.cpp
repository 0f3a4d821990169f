#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>

#include "payload/record_text.h"
#include "tests/unit/test_support.h"

using namespace testing_support;

// AddressSanitizer's allocator calls these hooks; weak, so that a build without the
// sanitizers (a release build of the tool, with its tests) still links and skips the test.
extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, size_t),
                                                         void (*freeHook)(const volatile void *));

namespace {

bool g_measuring;
size_t g_largestAllocation;

void MeasureAllocation(const volatile void *, size_t size)
{
    if (g_measuring && size > g_largestAllocation)
        g_largestAllocation = size;
}

void IgnoreFree(const volatile void *) {}

}  // namespace

TEST(LoadRecordText, AHeaderClaimingGigabytesCostsWhatTheFileHolds)
{
    if (!__sanitizer_install_malloc_and_free_hooks)
        GTEST_SKIP() << "the allocation count needs AddressSanitizer's allocator";
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(MeasureAllocation, IgnoreFree) != 0;
    ASSERT_TRUE(hooked);
    const std::string claim = Header(REC_LICENSE, "", 1661624832);
    const struct { const char *what; std::string record; const char *shown; } cases[] = {
        { "without a checksum: the four bytes present", claim + "abcd", "abcd" },
        // A checksum over bytes the file does not hold cannot match: passed over.
        { "with a checksum", claim.substr(0, 264) + Int32(0x12345678) + "CRC1" + "abcd", nullptr },
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        WriteBytes(folder.File("setup.exe"), Stub() + c.record);
        OpenedFile setup(folder.File("setup.exe"));
        SetupPayload payload;
        SetupRecordHeader header;
        ASSERT_EQ(0, OpenPayload(setup.file, &payload));
        ASSERT_EQ(0, ReadRecordHeader(&payload, STUB_LENGTH, &header));
        g_largestAllocation = 0;
        g_measuring = true;
        auto start = std::chrono::steady_clock::now();
        char *text = LoadRecordText(&payload, STUB_LENGTH, &header);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_measuring = false;
        if (c.shown)
            EXPECT_STREQ(c.shown, text) << c.what;
        else
            EXPECT_EQ(nullptr, text) << c.what;
        free(text);
        EXPECT_LT(g_largestAllocation, 64u) << c.what;
        EXPECT_LT(seconds, 1.0) << c.what;
    }
}
