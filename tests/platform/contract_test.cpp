// The contract of the platform layer, one table for both builds: the Linux stand-ins and the real
// Windows calls (under Wine) must give the same answers. Text storage is asked for on memory
// that has just held garbage, so a block whose count or zero byte the allocator forgot to write
// shows up here, not by luck.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/fault_hooks.h"
#include "platform/services.h"
#include "runtime/text_block.h"

using namespace valbench;

namespace {

constexpr unsigned char kGarbage = 0xA5;

// Leaves blocks of `byteCount` bytes, count and zero byte included, filled with garbage in the
// allocator's free lists, so the next request of that size most likely reuses one.
void SpoilFreedBlocks(std::uint32_t byteCount) {
    char* blocks[4];
    for (char*& block : blocks) {
        block = platform::SysAllocStringByteLen(nullptr, byteCount);
        ASSERT_NE(block, nullptr);
        std::memset(block - kTextCountSize, kGarbage, kTextCountSize + byteCount + 1);
    }
    for (char* block : blocks) {
        // The count is part of the block on both platforms: give it back as it was made.
        std::memcpy(block - kTextCountSize, &byteCount, kTextCountSize);
        platform::SysFreeString(block);
    }
}

struct StorageCase {
    const char* name;
    std::optional<std::string_view> source; // nullopt: a null source, bytes left unset
    std::uint32_t byteCount;
};

const StorageCase kStorageCases[] = {
    {"five bytes copied", "27959", 5},
    {"bytes with zeros inside",
     std::string_view("1\0"
                      "2\0",
                      4),
     4},
    {"the copy stops at the count", std::string_view("abcdef", 6), 3},
    {"a null source leaves the bytes unset", std::nullopt, 5},
    {"a null source, one byte", std::nullopt, 1},
    {"zero length with a source", "", 0},
    {"zero length, null source", std::nullopt, 0},
    {"a larger block", std::string_view("0123456789abcdefghijklmnopqrstuvwxyz", 36), 36},
    {"null source, a larger block", std::nullopt, 300},
};

TEST(PlatformContract, TextStorageLaysOutCountBytesAndZero) {
    for (const StorageCase& c : kStorageCases) {
        SCOPED_TRACE(c.name);
        SpoilFreedBlocks(c.byteCount);
        const auto before = platform::ReadTextStorageCounters();
        char* text =
            platform::SysAllocStringByteLen(c.source ? c.source->data() : nullptr, c.byteCount);
        ASSERT_NE(text, nullptr);
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        EXPECT_EQ(TextBlockCount(bytes), c.byteCount) << "the count before the bytes";
        EXPECT_EQ(bytes[c.byteCount], 0) << "the zero byte after them";
        if (c.source) {
            EXPECT_EQ(std::string_view(text, c.byteCount), c.source->substr(0, c.byteCount));
        }
        EXPECT_EQ(platform::ReadTextStorageCounters().allocations, before.allocations + 1);
        platform::SysFreeString(text);
        EXPECT_EQ(platform::ReadTextStorageCounters().live, before.live);
    }
}

TEST(PlatformContract, AFailedTextRequestGivesNullAndNoBlock) {
    const auto before = platform::ReadTextStorageCounters();
    platform::ArmTextStorageFailure(1);
    EXPECT_EQ(platform::SysAllocStringByteLen("27959", 5), nullptr);
    const auto after = platform::ReadTextStorageCounters();
    EXPECT_EQ(after.failures, before.failures + 1);
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.live, before.live);

    char* next = platform::SysAllocStringByteLen("27959", 5);
    ASSERT_NE(next, nullptr) << "a failure is armed for one request only";
    platform::SysFreeString(next);
}

TEST(PlatformContract, FreeingNullDoesNothing) {
    const auto before = platform::ReadTextStorageCounters();
    platform::SysFreeString(nullptr);
    EXPECT_EQ(platform::ReadTextStorageCounters().releases, before.releases);
    EXPECT_EQ(platform::ReadTextStorageCounters().live, before.live);
}

TEST(PlatformContract, ThreadBlockIsZeroFilledAndKeptInItsSlot) {
    // Garbage where the zero-filled block will most likely come from.
    void* spoilt = platform::GlobalAlloc(0, 128);
    ASSERT_NE(spoilt, nullptr);
    std::memset(spoilt, kGarbage, 128);
    platform::GlobalFree(spoilt);

    const std::uint32_t slot = platform::TlsAlloc();
    ASSERT_NE(slot, platform::kTlsOutOfIndexes);
    EXPECT_EQ(platform::TlsGetValue(slot), nullptr) << "a new slot holds null";
    void* block = platform::GlobalAlloc(platform::kGlobalZeroInit, 128);
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_TRUE(platform::TlsSetValue(slot, block));
    EXPECT_EQ(platform::TlsGetValue(slot), block);
    platform::GlobalFree(block);
    EXPECT_TRUE(platform::TlsSetValue(slot, nullptr));
    EXPECT_EQ(platform::TlsGetValue(slot), nullptr);
    EXPECT_TRUE(platform::TlsFree(slot));
}

TEST(PlatformContract, ArmedThreadSetUpFailuresFailOnce) {
    platform::ArmTlsFailure();
    EXPECT_EQ(platform::TlsAlloc(), platform::kTlsOutOfIndexes);
    const std::uint32_t slot = platform::TlsAlloc();
    ASSERT_NE(slot, platform::kTlsOutOfIndexes);
    EXPECT_TRUE(platform::TlsFree(slot));

    platform::ArmGlobalAllocFailure();
    EXPECT_EQ(platform::GlobalAlloc(platform::kGlobalZeroInit, 128), nullptr);
    void* block = platform::GlobalAlloc(platform::kGlobalZeroInit, 128);
    ASSERT_NE(block, nullptr);
    platform::GlobalFree(block);
}

TEST(PlatformContract, NormalPriorityCanAlwaysBeSet) {
    // Raising may be refused (without privileges on Linux); going back to normal never is.
    const platform::ProcessHandle self = platform::GetCurrentProcess();
    (void)platform::SetPriorityClass(self, platform::kHighPriorityClass);
    EXPECT_TRUE(platform::SetPriorityClass(self, platform::kNormalPriorityClass));
    EXPECT_TRUE(
        platform::SetPriorityClass(platform::GetCurrentProcess(), platform::kNormalPriorityClass));
}

} // namespace
