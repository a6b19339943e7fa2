// Freed text blocks may be kept for the next request of the same size (the Linux stand-in keeps
// a few per size and thread; oleaut32 has a cache of its own). Whatever is kept and taken again:
// every live block is a block of its own, and keeps its count, its bytes and its zero byte until
// it is freed, through any sequence of requests and releases, on one thread or several, and
// when a thread ends. The sequences here free more blocks of one size than any cache keeps,
// beside blocks of the neighbouring sizes, because a cache that keeps one too many spills into
// its neighbour's place.
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/services.h"
#include "runtime/text_block.h"

using namespace valbench;

namespace {

// A live block and the bytes it must hold: byte i is fill + i.
struct Live {
    char* text;
    std::uint32_t count;
    unsigned char fill;
};

Live Make(std::uint32_t count, unsigned char fill) {
    char* text = platform::SysAllocStringByteLen(nullptr, count);
    if (text != nullptr) {
        for (std::uint32_t i = 0; i < count; ++i) text[i] = static_cast<char>(fill + i);
    }
    return Live{text, count, fill};
}

// Empty when the block holds what it was given, else what is wrong with it.
std::string Wrong(const Live& b) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(b.text);
    if (TextBlockCount(bytes) != b.count) return "its count changed";
    for (std::uint32_t i = 0; i < b.count; ++i) {
        if (bytes[i] != static_cast<unsigned char>(b.fill + i)) {
            return "byte " + std::to_string(i) + " changed";
        }
    }
    if (bytes[b.count] != 0) return "its zero byte changed";
    return "";
}

// Every live block holds its bytes, and no two of them share memory.
void ExpectIntact(const std::vector<Live>& live) {
    for (std::size_t i = 0; i < live.size(); ++i) {
        const Live& a = live[i];
        ASSERT_NE(a.text, nullptr) << "block " << i << " of " << a.count << " bytes";
        EXPECT_EQ(Wrong(a), "") << "block " << i << " of " << a.count << " bytes";
        for (std::size_t j = 0; j < i; ++j) {
            const Live& b = live[j];
            const bool apart = a.text + a.count + 1 <= b.text - kTextCountSize ||
                               b.text + b.count + 1 <= a.text - kTextCountSize;
            EXPECT_TRUE(apart) << "blocks " << j << " (" << b.count << " bytes) and " << i << " ("
                               << a.count << " bytes) overlap";
        }
    }
}

void FreeAll(std::vector<Live>& live) {
    for (const Live& b : live) platform::SysFreeString(b.text);
    live.clear();
}

TEST(BlockCache, FreeingManyOfOneSizeBesideItsNeighboursKeepsEveryLiveBlockApart) {
    // One block of each neighbouring size freed, then `freed` blocks of the size; then as many
    // requests again, and one more of each. The case: one 9-byte text, then five 8-byte
    // ones; a cache that kept five gave the new 9-byte text the address of an 8-byte one.
    for (const std::uint32_t size : {1u, 8u, 31u, 63u, 64u, 65u}) {
        for (int freed = 1; freed <= 10; ++freed) {
            SCOPED_TRACE("size " + std::to_string(size) + ", " + std::to_string(freed) + " freed");
            std::vector<Live> made;
            made.push_back(Make(size - 1, 0x10));
            made.push_back(Make(size + 1, 0x20));
            for (int i = 0; i < freed; ++i) made.push_back(Make(size, 0x30));
            FreeAll(made);

            std::vector<Live> live;
            unsigned char fill = 0x40;
            live.push_back(Make(size + 1, fill++));
            live.push_back(Make(size - 1, fill++));
            for (int i = 0; i <= freed; ++i) live.push_back(Make(size, fill++));
            live.push_back(Make(size + 1, fill++));
            ExpectIntact(live);
            FreeAll(live);
        }
    }
}

// A reproducible draw of n values from 0 to n - 1.
struct Draw {
    std::uint64_t state;
    std::uint32_t operator()(std::uint32_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((state >> 33) % n);
    }
};

// Sizes at both ends of what a cache may keep, and some beyond.
std::uint32_t DrawSize(Draw& draw) {
    static constexpr std::uint32_t kEdges[] = {0, 1, 2, 3, 4, 7, 8, 9, 63, 64, 65, 66, 200};
    return draw(2) == 0 ? kEdges[draw(sizeof kEdges / sizeof kEdges[0])] : 1 + draw(80);
}

// Requests and releases in a drawn order, with runs that free many blocks of one size at once;
// with `check`, the live blocks checked as it goes (only on the test's own thread).
void RunSequence(std::uint64_t seed, int steps, std::vector<Live>& live, bool check = true) {
    Draw draw{seed};
    unsigned char fill = static_cast<unsigned char>(seed);
    for (int step = 0; step < steps; ++step) {
        const std::uint32_t what = draw(10);
        if (what < 5 || live.empty()) {
            live.push_back(Make(DrawSize(draw), fill++));
        } else if (what < 9) {
            const std::size_t i = draw(static_cast<std::uint32_t>(live.size()));
            platform::SysFreeString(live[i].text);
            live[i] = live.back();
            live.pop_back();
        } else { // every live block of one size freed
            const std::uint32_t size = live[draw(static_cast<std::uint32_t>(live.size()))].count;
            for (std::size_t i = live.size(); i-- > 0;) {
                if (live[i].count != size) continue;
                platform::SysFreeString(live[i].text);
                live[i] = live.back();
                live.pop_back();
            }
        }
        if (check && step % 64 == 0) {
            ExpectIntact(live);
            if (testing::Test::HasFailure()) return;
        }
    }
    if (check) ExpectIntact(live);
}

TEST(BlockCache, LiveBlocksKeepTheirBytesThroughAnyRequestsAndReleases) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<Live> live;
        RunSequence(seed, 4000, live);
        FreeAll(live);
    }
}

TEST(BlockCache, AThreadsEndLeavesEveryOtherLiveBlockAlone) {
    // Blocks of every size this thread holds while other threads make, free and keep blocks
    // and end: blocks this thread made and another freed, blocks another thread made and this
    // one keeps after that thread's end (taken again from its cache before it ended).
    std::vector<Live> mine;
    unsigned char fill = 1;
    for (std::uint32_t size = 1; size <= 70; ++size) mine.push_back(Make(size, fill++));

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Some of this thread's blocks, to be freed over there.
        std::vector<Live> given;
        for (std::uint32_t size = 1; size <= 10; ++size) given.push_back(Make(size, fill++));
        std::vector<Live> handedBack;
        std::thread other([&] {
            FreeAll(given);
            std::vector<Live> scratch;
            RunSequence(100 + static_cast<std::uint64_t>(round), 600, scratch, false);
            FreeAll(scratch); // kept there, up to what that thread's cache holds
            // Taken again from what was just kept, and outliving the thread.
            for (std::uint32_t size = 1; size <= 70; size += 3) {
                for (int i = 0; i < 3; ++i) {
                    handedBack.push_back(Make(size, static_cast<unsigned char>(size * 3 + i)));
                }
            }
        });
        other.join();
        ExpectIntact(mine);
        ExpectIntact(handedBack);
        // Requests after the thread's end may get the memory its end freed: never a live block.
        std::vector<Live> after;
        RunSequence(200 + static_cast<std::uint64_t>(round), 600, after);
        std::vector<Live> all = mine;
        all.insert(all.end(), handedBack.begin(), handedBack.end());
        all.insert(all.end(), after.begin(), after.end());
        ExpectIntact(all);
        FreeAll(after);
        FreeAll(handedBack);
        if (HasFailure()) break;
    }
    FreeAll(mine);
}

} // namespace
