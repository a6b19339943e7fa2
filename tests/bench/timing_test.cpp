#include <gtest/gtest.h>

#include "bench/real_services.h"
#include "bench/timing.h"
#include "scripted_services.h"

using namespace valbench;

namespace {

class Careful : public testing::Test {
  protected:
    void SetUp() override {
        Scripted::Reset();
        x87::LoadStandingControlWord();
    }
};

constexpr std::int32_t kTrials = 3;

TEST_F(Careful, ResultIsTheBlockMinimumLessTheCalibrationMinimum) {
    struct Case {
        const char* name;
        CycleCount calibration[kTrials];
        CycleCount block[kTrials];
        CycleCount expected;
    };
    const Case cases[] = {
        {"smallest of each loop", {40, 30, 35}, {500, 450, 470}, 420},
        {"a trial equal to the minimum, then one a tick shorter", {30, 30, 30}, {100, 100, 99}, 69},
        {"every block trial at or above the initial minimum",
         {30, 31, 32},
         {2000000000, 2000000001, 3000000000},
         2000000000 - 30},
        // Nothing is strictly shorter than the initial 2,000,000,000: the block minimum stays at
        // it (from the largest 64-bit value it would be 3,000,000,000).
        {"every block trial above the initial minimum",
         {10, 10, 10},
         {3000000000, 3000000000, 3000000000},
         2000000000 - 10},
        {"every trial at or above the initial minimum",
         {2000000000, 2000000000, 2000000000},
         {2000000000, 2000000000, 2000000000},
         0},
        {"a block faster than the calibration gives a negative count",
         {50, 50, 50},
         {20, 30, 40},
         -30},
        {"negative durations count as durations", {-5, 10, 10}, {-100, 10, 10}, -95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted::Reset();
        for (CycleCount d : c.calibration) Scripted::AddTrials(1, d);
        for (CycleCount d : c.block) Scripted::AddTrials(1, d);
        int blockRuns = 0;
        EXPECT_EQ((MeasureMinCycles<Scripted, kTrials>([&] { ++blockRuns; })), c.expected);
        EXPECT_EQ(blockRuns, kTrials);
        EXPECT_EQ(Scripted::nextSerialised, Scripted::serialisedReadings.size());
    }
}

TEST_F(Careful, ABudgetEndsTheBlockTrialsOnceBothItsTrialsAndTicksAreSpent) {
    constexpr std::int32_t kMost = 4;
    struct Case {
        const char* name;
        TrialBudget budget;
        CycleCount block[kMost];
        int runs;
        CycleCount expected;
    };
    const Case cases[] = {
        {"the ticks spent after the trials", {2, 100}, {60, 50, 40, 30}, 2, 50 - 10},
        {"the trials run after the ticks", {3, 50}, {100, 100, 90, 80}, 3, 90 - 10},
        {"neither spent: every trial", {1, 1000}, {40, 30, 20, 10}, 4, 10 - 10},
        {"no budget: every trial", kEveryTrial, {1, 2, 3, 4}, 4, 1 - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted::Reset();
        Scripted::AddTrials(kMost, 10); // the calibration always runs every trial
        for (int k = 0; k < c.runs; ++k) Scripted::AddTrials(1, c.block[k]);
        int blockRuns = 0;
        EXPECT_EQ((MeasureMinCycles<Scripted, kMost>([&] { ++blockRuns; }, c.budget)), c.expected);
        EXPECT_EQ(blockRuns, c.runs);
        EXPECT_EQ(Scripted::nextSerialised, Scripted::serialisedReadings.size());
    }
}

TEST_F(Careful, MinimaStartAfreshInEveryMeasurement) {
    Scripted::AddTrials(kTrials, 10);
    Scripted::AddTrials(kTrials, 15); // a small block minimum ...
    Scripted::AddTrials(kTrials, 20);
    Scripted::AddTrials(kTrials, 500); // ... does not carry into the next measurement
    EXPECT_EQ((MeasureMinCycles<Scripted, kTrials>([] {})), 5);
    EXPECT_EQ((MeasureMinCycles<Scripted, kTrials>([] {})), 480);
}

TEST_F(Careful, PriorityIsHighAroundBothLoopsWithSleep0Between) {
    Scripted::AddTrials(2 * 2, 10);
    Scripted::logReadings = true;
    std::vector<std::uint16_t> controlWords;
    (void)MeasureMinCycles<Scripted, 2>([&] {
        Scripted::events.push_back("block");
        controlWords.push_back(x87::ControlWordInForce());
    });
    const std::vector<std::string> expected = {
        "priority 128",                       //
        "serialised read", "serialised read", // calibration: nothing between the readings
        "serialised read", "serialised read", //
        "sleep 0",                            //
        "serialised read", "block",           "serialised read", // measurement
        "serialised read", "block",           "serialised read", //
        "priority 32",
    };
    EXPECT_EQ(Scripted::events, expected);
    // The stand-ins spoil the control word; the standing one is back after every call.
    EXPECT_EQ(controlWords, (std::vector<std::uint16_t>{0x133F, 0x133F}));
    EXPECT_EQ(x87::ControlWordInForce(), 0x133F);
}

TEST_F(Careful, ResultAndSlotsAreExactSignedDifferences) {
    // Readings are the counter's 64 bits taken as signed: a difference across the sign
    // boundary is still the number of ticks between them.
    Scripted::serialisedReadings = {INT64_MAX - 1, INT64_MIN + 1,  // calibration: 3 ticks
                                    INT64_MAX - 9, INT64_MIN + 1}; // block: 11 ticks
    EXPECT_EQ((MeasureMinCycles<Scripted, 1>([] {})), 8);
    EXPECT_EQ(gCarefulSlots.blockMinimum, 8);
    EXPECT_EQ(gCarefulSlots.calibrationMinimum, 3);
}

TEST(ReadCycleCounter, TheRealReadingKeepsItsHalvesInPlace) {
    // Two readings in a row lie a few ticks apart. With the low and high halves swapped, the
    // ticks between them would land in the high half: 2^32 apart or more.
    for (int i = 0; i < 100; ++i) {
        CycleCount first = 0, second = 0;
        ReadCycleCounter<RealServices>(first);
        ReadCycleCounter<RealServices>(second);
        const CycleCount plain = TickDifference(second, first);
        ASSERT_GE(plain, 0);
        ASSERT_LT(plain, CycleCount{1} << 32);

        const CycleCount a = RealServices::ReadSerialisedTimeStampCounter();
        const CycleCount b = RealServices::ReadSerialisedTimeStampCounter();
        ASSERT_GE(TickDifference(b, a), 0);
        ASSERT_LT(TickDifference(b, a), CycleCount{1} << 32);
    }
}

} // namespace
