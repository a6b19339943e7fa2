// A worker's rounds, and an `ab` pair's, keep within their share of the run's time: another
// round begins only if one as long as the last would still end within the share, and the first
// two are measured whatever they take. On a scripted clock, where each round takes what the
// case says. (Times are sums of binary fractions, so every comparison is exact.)
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "tools/lab/run/workers.h"

namespace {

struct BudgetCase {
    const char* name;
    double share;
    double startUp;             // seconds gone before the first round (probes, warm-up)
    std::vector<double> rounds; // each round's length, the last one repeated
    int expectedRounds;
};

const BudgetCase kCases[] = {
    {"rounds of a quarter of the share", 1.0, 0, {0.25}, 4},
    {"rounds of 0.3125 s in 1 s: a fourth would end at 1.25 s", 1.0, 0, {0.3125}, 3},
    {"the start-up counts: after 0.375 s, two rounds of 0.3125 s", 1.0, 0.375, {0.3125}, 2},
    {"half the share each: two", 1.0, 0, {0.5}, 2},
    {"rounds longer than the share: still two", 1.0, 0, {0.75}, 2},
    {"a start-up that used the share: still two", 1.0, 1.5, {0.0625}, 2},
    {"short rounds in a long share", 8.0, 0.5, {0.0625}, 120},
    {"a long round after short ones stops the worker", 1.0, 0, {0.125, 0.125, 0.5}, 3},
    {"a short round after long ones lets more follow", 2.0, 0, {0.5, 0.5, 0.125}, 10},
};

TEST(LabTimeBudget, RoundsGoOnWhileOneMoreWouldEndWithinTheShare) {
    for (const BudgetCase& c : kCases) {
        SCOPED_TRACE(c.name);
        double now = c.startUp;
        int measured = 0;
        const bool done = lab::MeasureRoundsWithin(
            c.share, [&] { return now; },
            [&](int round) {
                EXPECT_EQ(round, measured + 1) << "rounds are counted from 1";
                const std::size_t i = static_cast<std::size_t>(measured);
                now += c.rounds[std::min(i, c.rounds.size() - 1)];
                ++measured;
                return measured < 1000; // a budget that never ends fails here
            });
        EXPECT_TRUE(done);
        EXPECT_EQ(measured, c.expectedRounds);
    }
}

TEST(LabTimeBudget, AFailedRoundEndsTheRounds) {
    int measured = 0;
    EXPECT_FALSE(lab::MeasureRoundsWithin(
        10.0, [] { return 0.0; }, [&](int) { return ++measured < 3; }));
    EXPECT_EQ(measured, 3);
}

} // namespace
