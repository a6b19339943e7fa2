// The lab's statistics on fixed samples with known answers.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tools/lab/stats/random.h"
#include "tools/lab/stats/stats.h"

namespace {

using namespace lab;

TEST(LabStats, MedianQuantileAndSpread) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double median;
        double quantile25;
        double madPercent;
    };
    const Case cases[] = {
        {"odd count", {3, 1, 2}, 2, 1.5, 50},
        {"even count", {4, 1, 3, 2}, 2.5, 1.75, 40},
        {"one value", {7}, 7, 7, 0},
        {"all equal", {10, 10, 10}, 10, 10, 0},
        {"median 10, deviations 1 0 2", {9, 10, 12}, 10, 9.5, 10},
        {"a median of 0 gives no spread", {0, 0, 5}, 0, 0, 0},
        {"empty", {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Median(c.values), c.median);
        EXPECT_DOUBLE_EQ(Quantile(c.values, 0.25), c.quantile25);
        EXPECT_DOUBLE_EQ(MedianAbsolutePercentDeviation(c.values), c.madPercent);
    }
    EXPECT_DOUBLE_EQ(Quantile({1, 2, 3, 4, 5}, 0), 1);
    EXPECT_DOUBLE_EQ(Quantile({1, 2, 3, 4, 5}, 1), 5);
    EXPECT_DOUBLE_EQ(Quantile({1, 2, 3, 4, 5}, 0.975), 4.9);
}

TEST(LabStats, BootstrapResamplesWholeWorkers) {
    struct Case {
        const char* name;
        WorkerSamples samples;
        double median, low, high;
    };
    const Case cases[] = {
        {"one worker, all equal", {{5, 5, 5, 5}}, 5, 5, 5},
        {"three workers, all equal", {{5, 5}, {5, 5, 5}, {5}}, 5, 5, 5},
        // Each worker steady, the two far apart: a draw of the same worker twice (a quarter of
        // the draws each way) gives its value, so the interval reaches both. Resampling the
        // rounds alone would stay at 15.
        {"two steady workers far apart", {{10, 10, 10, 10}, {20, 20, 20, 20}}, 15, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(PooledMedian(c.samples), c.median);
        const Interval i = BootstrapMedian(c.samples, 1);
        EXPECT_DOUBLE_EQ(i.low, c.low);
        EXPECT_DOUBLE_EQ(i.high, c.high);
    }
}

TEST(LabStats, BootstrapIsFixedByItsSeedAndHoldsTheMedian) {
    const WorkerSamples samples = {
        {10.1, 10.4, 9.9, 10.2, 10.0}, {10.6, 10.8, 10.5, 10.7}, {9.8, 10.0, 9.7, 10.1, 9.9}};
    const Interval a = BootstrapMedian(samples, 7), b = BootstrapMedian(samples, 7);
    EXPECT_EQ(a.low, b.low);
    EXPECT_EQ(a.high, b.high);
    const double median = PooledMedian(samples);
    EXPECT_LE(a.low, median);
    EXPECT_GE(a.high, median);
    EXPECT_GE(a.low, 9.7);
    EXPECT_LE(a.high, 10.8);
    // The variation between the workers is inside: wider than the spread of one worker's rounds.
    EXPECT_GT(a.high - a.low, 0.3);
}

// The draws themselves, recomputed with the same generator outside the lab
// (lab_golden/figures.py's SplitMix64): the percentiles are the 2.5th and the 97.5th, so a
// 90 % interval ([9.6, 11.0] here) fails.
TEST(LabStats, BootstrapPercentilesOfFixedDraws) {
    const Interval i = BootstrapMedian(
        {{10.0, 10.3, 9.6, 10.8, 10.1}, {11.2, 10.9, 11.7, 11.0}, {9.1, 9.8, 9.4, 10.2, 9.5, 9.9}},
        7);
    EXPECT_DOUBLE_EQ(i.low, 9.5);
    EXPECT_DOUBLE_EQ(i.high, 11.1);
    const Interval change =
        BootstrapChange({10.0, 10.1, 10.2, 10.3, 10.4, 10.0, 10.1, 10.2, 10.3, 10.4},
                        {9.5, 9.9, 10.3, 9.7, 10.0, 9.6, 10.1}, 99);
    EXPECT_NEAR(change.low, -0.06796116504854377, 1e-12);
    EXPECT_NEAR(change.high, 0.0, 1e-12);
}

// The generator and the name seeds are the same on every platform: a 32-bit build draws what a
// 64-bit one does.
TEST(LabStats, GeneratorAndSeedsAreFixedEverywhere) {
    SplitMix64 random{1};
    EXPECT_EQ(random.Next(), 0x910A2DEC89025CC1ull);
    EXPECT_EQ(random.Next(), 0xBEEB8DA1658EEC67ull);
    EXPECT_EQ(random.Next(), 0xF893A2EEFB32555Eull);
    static_assert(SeedOf("VAL/27959") == 0x8C3398989855553Full);
}

TEST(LabStats, SpreadWithinAndBetweenWorkers) {
    // Steady workers far apart: nothing within, a third between (medians 10 and 20 around 15).
    const WorkerSamples apart = {{10, 10, 10}, {20, 20, 20}};
    EXPECT_DOUBLE_EQ(WithinWorkersPercent(apart), 0);
    EXPECT_NEAR(BetweenWorkersPercent(apart), 100.0 / 3, 1e-12);
    // Noisy workers that agree: 10 % within each, nothing between.
    const WorkerSamples together = {{9, 10, 12}, {9, 10, 12}};
    EXPECT_DOUBLE_EQ(WithinWorkersPercent(together), 10);
    EXPECT_DOUBLE_EQ(BetweenWorkersPercent(together), 0);
}

TEST(LabStats, MannWhitneyUGivesTheAsymptoticTwoSidedP) {
    // Normal approximation with tie correction and continuity correction, two-sided (the
    // asymptotic form statistics packages give).
    struct Case {
        const char* name;
        std::vector<double> a, b;
        double u, z, p;
    };
    const Case cases[] = {
        {"three below three", {1, 2, 3}, {4, 5, 6}, 0, -1.745743122, 0.08085559837},
        {"three above three", {4, 5, 6}, {1, 2, 3}, 9, 1.745743122, 0.08085559837},
        {"ties across the samples", {1, 2, 2, 3}, {2, 3, 4, 4}, 2.5, -1.497861724, 0.1341691801},
        {"ten below ten",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         0,
         -3.741848283,
         0.0001826717911},
        {"unequal sizes with a tie",
         {3.1, 2.2, 5.0, 4.4, 1.9},
         {6.0, 2.2, 7.1, 8.8, 5.0, 9.9},
         4,
         -1.925802585,
         0.05412902858},
        {"all values equal", {5, 5, 5}, {5, 5, 5}, 4.5, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UTest t = MannWhitney(c.a, c.b);
        EXPECT_DOUBLE_EQ(t.u, c.u);
        EXPECT_NEAR(t.z, c.z, 1e-8);
        EXPECT_NEAR(t.pValue, c.p, 1e-9);
    }
}

TEST(LabStats, SignTestOfPairedDifferences) {
    struct Case {
        const char* name;
        std::vector<double> differences;
        double p;
    };
    const Case cases[] = {
        {"ten of ten above", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2.0 / 1024},
        {"nine of ten below", {-1, -2, -3, -4, -5, -6, -7, -8, -9, 1}, 2.0 * 11 / 1024},
        {"zeros do not count", {0, 0, 1, 1, 1}, 2.0 / 8},
        {"even", {1, -1, 2, -2}, 1},
        {"nothing", {}, 1},
        {"eight of ten", {1, 1, 1, 1, 1, 1, 1, 1, -1, -1}, 2.0 * (1 + 10 + 45) / 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(SignTestP(c.differences), c.p, 1e-12);
    }
}

TEST(LabStats, WorkerTIntervalFromTheWorkersMedians) {
    struct Case {
        const char* name;
        WorkerSamples samples;
        double low, high;
    };
    // On the logarithms of the worker medians, around the pooled median: medians 1, 2, 3 have
    // logs of standard deviation s below, t(2) = 4.303; medians 10, 12, t(1) = 12.706.
    auto logHalf = [](std::vector<double> medians, double t) {
        double mean = 0, squares = 0;
        for (double& m : medians) mean += (m = std::log(m)) / static_cast<double>(medians.size());
        for (double m : medians) squares += (m - mean) * (m - mean);
        const double n = static_cast<double>(medians.size());
        return t * std::sqrt(squares / (n - 1)) / std::sqrt(n);
    };
    const double three = logHalf({1, 2, 3}, 4.303), two = logHalf({10, 12}, 12.706);
    const double six = logHalf({1.0, 1.1, 1.2}, 4.303);
    const Case cases[] = {
        {"three workers", {{1, 1, 1}, {2, 2}, {3, 3, 3}}, 2 / std::exp(three), 2 * std::exp(three)},
        // Plus and minus 12.706 would reach -1.7: a time or a ratio below zero.
        {"two workers", {{10}, {12}}, 11 / std::exp(two), 11 * std::exp(two)},
        // Four workers, one far off: plus and minus t(3) = 3.182 would reach -0.84.
        {"four workers, one tenfold off",
         {{0.1}, {1}, {1.2}, {1.3}},
         1.1 / std::exp(logHalf({0.1, 1, 1.2, 1.3}, 3.182)),
         1.1 * std::exp(logHalf({0.1, 1, 1.2, 1.3}, 3.182))},
        {"one worker: no interval of its own", {{5, 6, 7}}, 6, 6},
        {"empty workers do not count", {{}, {4, 4}, {}}, 4, 4},
        {"workers that agree", {{3, 3}, {3}, {3, 3, 3}}, 3, 3},
        // Medians not all positive: plus and minus, on the medians themselves (-1, 1: standard
        // error 1, around the pooled median 0).
        {"a median at or below zero", {{-1}, {1}}, -12.706, 12.706},
        // Worker medians 1.0, 1.1, 1.2 around the pooled 1.1; the worker of one value (under a
        // third of the typical six) is left out: with it the interval would be far wider.
        {"a worker of one value among workers of six",
         {std::vector<double>(6, 1.0),
          std::vector<double>(6, 1.1),
          std::vector<double>(6, 1.2),
          {3.0}},
         1.1 / std::exp(six),
         1.1 * std::exp(six)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Interval i = WorkerTInterval(c.samples);
        EXPECT_NEAR(i.low, c.low, 1e-9);
        EXPECT_NEAR(i.high, c.high, 1e-9);
    }
    EXPECT_DOUBLE_EQ(StudentT975(9), 2.262);
    EXPECT_NEAR(StudentT975(60), 2.000, 0.001);
    EXPECT_NEAR(StudentT975(1000), 1.962, 0.001);
}

// The bootstrap counts ranks instead of sorting what it drew: its interval is that of the plain
// resample, draw for draw, on samples with ties, workers of odd and even sizes, and one value.
TEST(LabStats, BootstrapByRanksGivesThePlainResamplesInterval) {
    auto plain = [](const WorkerSamples& samples, std::uint64_t seed) {
        std::vector<const std::vector<double>*> workers;
        for (const std::vector<double>& w : samples) {
            if (!w.empty()) workers.push_back(&w);
        }
        std::vector<double> drawn;
        return Bootstrap(seed, kBootstrapDraws, [&](SplitMix64& random) {
            drawn.clear();
            for (std::size_t k = 0; k < workers.size(); ++k) {
                const std::vector<double>& w = *workers[random.Below(workers.size())];
                for (std::size_t i = 0; i < w.size(); ++i)
                    drawn.push_back(w[random.Below(w.size())]);
            }
            return Median(drawn);
        });
    };
    SplitMix64 random{7};
    const WorkerSamples cases[] = {
        {{5}},
        {{1, 2}, {}, {3, 3, 3}},
        {{1, 1, 2, 2}, {2, 2, 9}, {4}},
        {std::vector<double>(40, 1.5), {1.5, 1.6, 1.4}},
    };
    std::vector<WorkerSamples> all(std::begin(cases), std::end(cases));
    WorkerSamples random10(10);
    for (auto& w : random10) {
        for (std::size_t i = 0, n = 1 + random.Below(30); i < n; ++i)
            w.push_back(static_cast<double>(random.Below(50)) / 4);
    }
    all.push_back(random10);
    for (std::size_t k = 0; k < all.size(); ++k) {
        SCOPED_TRACE(k);
        const Interval fast = BootstrapMedian(all[k], 11 + k), due = plain(all[k], 11 + k);
        EXPECT_EQ(fast.low, due.low);
        EXPECT_EQ(fast.high, due.high);
    }
}

// The remainder by a divisor fixed for the draws is the remainder.
TEST(LabStats, RemainderByAFixedDivisorIsExact) {
    SplitMix64 random{3};
    const std::uint64_t divisors[] = {1,    2, 3, 7, 10, 200, 1000003, 1ull << 32, (1ull << 63) + 1,
                                      ~0ull};
    for (std::uint64_t d : divisors) {
        for (std::uint64_t x :
             std::initializer_list<std::uint64_t>{0, 1, d - 1, d, ~0ull, ~0ull - 1}) {
            EXPECT_EQ(RemainderForTest(x, d), x % d) << x << " % " << d;
        }
        for (int i = 0; i < 1000; ++i) {
            const std::uint64_t x = random.Next();
            ASSERT_EQ(RemainderForTest(x, d), x % d) << x << " % " << d;
        }
    }
}

} // namespace
