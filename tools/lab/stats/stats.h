// The lab's statistics: medians, spreads, a bootstrap interval (two-level for a run's workers
// and their rounds), the workers' t interval, and the Mann-Whitney U test for comparing two
// runs. Plain functions on plain samples, so each has a table of fixed samples with known
// answers.
#pragma once

#include <cstdint>
#include <vector>

#include "random.h"

namespace lab {

double Median(std::vector<double> values);

// The p-th quantile (0 <= p <= 1) of `values`, linear between the two nearest ranks.
double Quantile(std::vector<double> values, double p);

// The median of |x - median| as a percentage of the median: how far a typical value lies from
// the middle one. 0 for a median of 0.
double MedianAbsolutePercentDeviation(const std::vector<double>& values);

struct Interval {
    double low;
    double high;
};

// Every interval of the lab is a 95 % one: these two quantiles of a bootstrap's draws.
inline constexpr double kLowQuantile = 0.025;
inline constexpr double kHighQuantile = 0.975;
inline constexpr int kBootstrapDraws = 2000;

// The percentile bootstrap: `draws` times, `draw(random)` resamples the data and gives the
// statistic of that resample; the interval is the kLowQuantile and kHighQuantile of those.
template <class Draw>
Interval Bootstrap(std::uint64_t seed, int draws, Draw draw) {
    SplitMix64 random{seed};
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(draws));
    for (int b = 0; b < draws; ++b) values.push_back(draw(random));
    return Interval{Quantile(values, kLowQuantile), Quantile(values, kHighQuantile)};
}

// Samples grouped by the worker process they came from: one value per round.
using WorkerSamples = std::vector<std::vector<double>>;

// The median over every value of every worker.
double PooledMedian(const WorkerSamples& samples);

// 95 % interval of the pooled median: each of `resamples` draws picks workers with replacement,
// then each picked worker's rounds with replacement, and takes the median of what it drew; the
// interval is the 2.5th and 97.5th percentiles of those medians. Drawing whole workers first
// puts the variation between processes inside the interval.
Interval BootstrapMedian(const WorkerSamples& samples, std::uint64_t seed,
                         int resamples = kBootstrapDraws);
// x % d as the bootstrap's draws compute it, for the tests.
std::uint64_t RemainderForTest(std::uint64_t x, std::uint64_t d);

// The interval of median(b) / median(a) - 1 for two independent samples, each resampled on its
// own.
Interval BootstrapChange(const std::vector<double>& a, const std::vector<double>& b,
                         std::uint64_t seed, int resamples = kBootstrapDraws);

// 95 % interval from the workers' medians alone, as from a handful of independent runs: the
// pooled median times and over e to the power of Student's t (n - 1 degrees of freedom) times
// the standard error of the logarithms of the n workers' medians. A percentile bootstrap over
// ten workers comes out too narrow; this one does not, so the figures take the wider of the two.
// Ticks and ratios are positive and scatter by factors: on their logarithms the interval cannot
// reach zero, as plus and minus a t of 3.2 (four workers) or 12.7 (two) did on scattered
// workers. Medians not all positive take it plainly, plus and minus. {median, median} for fewer
// than two workers. A worker with fewer than a third as many values as the typical one (the median
// count) is left out of it: a worker left with one quiet pair would otherwise weigh as much as
// one with ten, and its one value is no median. It still counts in the pooled median and the
// bootstrap, which weigh it by its values.
inline constexpr double kLightWorkerFactor = 3;
Interval WorkerTInterval(const WorkerSamples& samples);

// The 97.5th percentile of Student's t with `degrees` degrees of freedom (1 and up).
double StudentT975(int degrees);

// The spread of a cell's rounds within the workers: the median over workers of each worker's
// MAD / median, in percent.
double WithinWorkersPercent(const WorkerSamples& samples);
// And between them: MAD / median of the workers' medians, in percent.
double BetweenWorkersPercent(const WorkerSamples& samples);

// A figure with its 95 % interval.
struct Estimate {
    double median;
    double low;
    double high;
};

// The pooled median with the wider of the two-level bootstrap and the workers' t interval.
Estimate EstimateOf(const WorkerSamples& samples, std::uint64_t seed);

struct UTest {
    double u;      // U of the first sample
    double z;      // normal approximation, tie-corrected, with continuity correction
    double pValue; // two-sided
};

// The sign test of paired differences (zeros left out): the two-sided p of as few of one sign
// as were seen, under a fair coin. 1 without differences.
double SignTestP(const std::vector<double>& differences);

// Mann-Whitney U test of two independent samples.
UTest MannWhitney(const std::vector<double>& a, const std::vector<double>& b);

} // namespace lab
