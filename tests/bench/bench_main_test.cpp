/*
 * Runs the whole of BenchMain on scripted counter readings and logged system calls, then checks
 * the report, the message box and the order of pauses and priorities. Each fixture test first
 * queues six plain readings for the quick averages, then serialised trials, calibration before
 * block, for the three careful measurements. Scripted holds these queues in static members, which
 * outlive a test, so SetUp resets them. QuickAverage is also tested alone, against a table and
 * against integer division.
 */
#include <string>

#include <gtest/gtest.h>

#include "bench/bench_main.h"
#include "scripted_services.h"
#include "tests/support/storage_fixture.h"

using namespace valbench;

namespace {

constexpr std::int32_t kRepCount = 100;

// Quick readings: start and end around each block, durations in ticks.
void AddQuick(CycleCount val, CycleCount vall, CycleCount vorn) {
    for (CycleCount d : {val, vall, vorn}) {
        Scripted::plainReadings.push_back(5000);
        // A negative duration puts the end before the start: -250 gives the readings 5000 and
        // 4750.
        Scripted::plainReadings.push_back(5000 + d);
    }
}

class BenchMainRun : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        Scripted::Reset();
    }
};

TEST_F(BenchMainRun, ReportIsExact) {
    // Quick averages truncated toward zero: 12,345 / 100, -250 / 100, 99 / 100.
    AddQuick(12345, -250, 99);
    // VAL: minima 30 and 5,000. VALL: the block beats the calibration. Vorn: every block trial
    // at 2,000,000,000 or more, so that minimum stays at its initial value.
    Scripted::AddTrials(kRepCount - 1, 31);
    // The shortest trial is the last of the 100, as in the block loop below: 5000 - 30 = 4970.
    Scripted::AddTrials(1, 30);
    Scripted::AddTrials(kRepCount - 1, 5001);
    Scripted::AddTrials(1, 5000);
    Scripted::AddTrials(kRepCount, 40);
    // 25 - 40 = -15, so the minus sign takes the place of the blank after the equals sign.
    Scripted::AddTrials(kRepCount, 25);
    Scripted::AddTrials(kRepCount, 10);
    Scripted::AddTrials(kRepCount, 2000000000);

    // The inner parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((BenchMain<Scripted, kRepCount>(nullptr, 0, "", 10)), 0);

    EXPECT_EQ(Scripted::boxText, "VAL = 27959,   Clks= 123\r\n\r\n"
                                 "VALL = 27959,  Clks=-2\r\n\r\n"
                                 "Vorn = 27959,  Clks= 0\r\n\r\n"
                                 "VAL = 27959,  CounterCycles= 4970\r\n\r\n"
                                 "VALL = 27959,  CounterCycles=-15\r\n\r\n"
                                 "VORN = 27959,  CounterCycles= 1999999990\r\n\r\n");
    EXPECT_EQ(Scripted::boxCaption, "Brantic");
    EXPECT_EQ(Scripted::boxStyle, 0u);
    EXPECT_EQ(Scripted::nextPlain, 6u);
    // 3 measurements of 2 loops, 100 trials a loop and 2 readings a trial: 1,200.
    EXPECT_EQ(Scripted::nextSerialised, 3u * 4 * kRepCount);
    // The report and the test text are released before BenchMain returns (checked by the
    // fixture: no block left).
}

TEST_F(BenchMainRun, CarefulCountsAreWholeBlocksNeverDividedByRepCount) {
    AddQuick(100, 100, 100);
    for (int m = 0; m < 3; ++m) {
        // A calibration of 0 leaves the block's 12345 as it is; divided by the 100 trials it would
        // print as 123.
        Scripted::AddTrials(kRepCount, 0);
        Scripted::AddTrials(kRepCount, 12345);
    }
    (void)BenchMain<Scripted, kRepCount>(nullptr, 0, "", 10);
    EXPECT_NE(Scripted::boxText.find("VAL = 27959,  CounterCycles= 12345\r\n"), std::string::npos)
        << Scripted::boxText;
    EXPECT_NE(Scripted::boxText.find("VORN = 27959,  CounterCycles= 12345\r\n"), std::string::npos);
}

TEST_F(BenchMainRun, PausesAndPrioritiesComeInOrder) {
    AddQuick(1, 1, 1);
    // logReadings is off after Reset, so these 600 trials leave no entries among the events.
    Scripted::AddTrials(3 * 2 * kRepCount, 7);
    (void)BenchMain<Scripted, kRepCount>(nullptr, 0, "", 10);
    const std::vector<std::string> expected = {
        "sleep 3000",  "priority 128", "sleep 0", "priority 32", "priority 128", "sleep 0",
        "priority 32", "priority 128", "sleep 0", "priority 32", "sleep 5",      "box",
    };
    EXPECT_EQ(Scripted::events, expected);
    EXPECT_EQ(x87::ControlWordInForce(), 0x133F);
}

TEST(QuickAverage, TruncatesTowardZero) {
    struct Case {
        CycleCount ticks;
        std::int32_t count;
        long double expected;
    };
    // -250 / 100 tells truncation (-2) from rounding down (-3). The quotients of the 2^62 cases
    // need 61 bits, more than the 53 of a double.
    const Case cases[] = {
        {12345, 100, 123},
        {-250, 100, -2},
        {99, 100, 0},
        {-99, 100, 0},
        {100, 100, 1},
        {1999, 1000, 1},
        {(CycleCount{1} << 62) + 1, 3, 1537228672809129301.0L},
        {-(CycleCount{1} << 62) - 1, 3, -1537228672809129301.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ticks) + " / " + std::to_string(c.count));
        EXPECT_EQ(QuickAverage(0, c.ticks, c.count), c.expected);
        EXPECT_EQ(x87::ControlWordInForce(), 0x133F);
    }
}

TEST(QuickAverage, EqualsTheIntegerQuotient) {
    std::uint64_t state = 0x9E3779B97F4A7C15;
    for (int i = 0; i < 10000; ++i) {
        state = state * 6364136223846793005 + 1442695040888963407;
        // The shift of 0 to 59 keeps the sign and varies the size, from full 64-bit values down to
        // -16..15.
        const auto ticks = static_cast<CycleCount>(state) >> (i % 60);
        const std::int32_t count = (i % 2) ? 100 : 1000;
        ASSERT_EQ(QuickAverage(0, ticks, count), static_cast<long double>(ticks / count))
            << ticks << " / " << count;
    }
}

} // namespace
