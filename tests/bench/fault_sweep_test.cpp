// Every allocation of a whole benchmark run, failed in turn: the run still completes and returns
// 0, records error 7, and gives back every block it made.
#include <gtest/gtest.h>

#include "bench/bench_main.h"
#include "platform/fault_hooks.h"
#include "scripted_services.h"

namespace {

constexpr std::int32_t kRepCount = 3;

void Script() {
    Scripted::Reset();
    Scripted::plainReadings.assign(6, 0);
    Scripted::AddTrials(3 * 2 * kRepCount, 5);
}

TEST(FaultSweep, EveryFailedAllocationLeavesACompleteRunAndNoBlock) {
    const platform::TextStorageCounters before = platform::ReadTextStorageCounters();
    Script();
    ASSERT_EQ((BenchMain<Scripted, kRepCount>(nullptr, 0, "", 10)), 0);
    const std::int64_t allocations =
        platform::ReadTextStorageCounters().allocations - before.allocations;
    ASSERT_GT(allocations, 40) << "the test text, 36 concatenations, 12 numbers";
    EXPECT_EQ(Scripted::routineError, 0);
    const std::string normalReport = Scripted::boxText;

    for (std::int64_t nth = 1; nth <= allocations; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
        const std::int64_t live = platform::ReadTextStorageCounters().live;
        Script();
        platform::ArmTextStorageFailure(nth);
        EXPECT_EQ((BenchMain<Scripted, kRepCount>(nullptr, 0, "", 10)), 0);
        platform::ArmTextStorageFailure(0);
        EXPECT_EQ(Scripted::routineError, kOutOfMemoryError);
        EXPECT_EQ(Scripted::events.back(), "box") << "the run reached the message box";
        EXPECT_EQ(platform::ReadTextStorageCounters().live, live) << "a block was left";
        EXPECT_NE(Scripted::boxText, normalReport);
    }
}

} // namespace
