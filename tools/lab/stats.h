// The lab's statistics: medians, spreads, a two-level bootstrap interval that resamples whole
// workers and then their rounds, and the Mann-Whitney U test for comparing two runs. Plain
// functions on plain samples, so each has a table of fixed samples with known answers.
#pragma once

#include <cstdint>
#include <vector>

namespace lab {

double Median(std::vector<double> values);

// The p-th quantile (0 <= p <= 1) of `values`, linear between the two nearest ranks.
double Quantile(std::vector<double> values, double p);

// The median of |x - median| as a percentage of the median: how far a typical value lies from
// the middle one. 0 for a median of 0.
double MedianAbsolutePercentDeviation(const std::vector<double>& values);

// A small generator with the same sequence on every platform, so a seed fixes an interval.
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t Next();
    std::size_t Below(std::size_t n); // an index: 0 .. n - 1
};

struct Interval {
    double low;
    double high;
};

// Samples grouped by the worker process they came from: one value per round.
using WorkerSamples = std::vector<std::vector<double>>;

// The median over every value of every worker.
double PooledMedian(const WorkerSamples& samples);

// 95 % interval of the pooled median: each of `resamples` draws picks workers with replacement,
// then each picked worker's rounds with replacement, and takes the median of what it drew; the
// interval is the 2.5th and 97.5th percentiles of those medians. Drawing whole workers first
// puts the variation between processes inside the interval.
Interval BootstrapMedian(const WorkerSamples& samples, std::uint64_t seed, int resamples = 2000);

// 95 % interval from the workers' medians alone, as from a handful of independent runs: the
// pooled median plus and minus Student's t (n - 1 degrees of freedom) times the standard error
// of the n workers' medians. A percentile bootstrap over ten workers comes out too narrow; this
// one does not, so the figures take the wider of the two. {median, median} for fewer than two
// workers.
Interval WorkerTInterval(const WorkerSamples& samples);

// The 97.5th percentile of Student's t with `degrees` degrees of freedom (1 and up).
double StudentT975(int degrees);

struct Spread {
    double withinPercent;  // median over workers of each worker's MAD / median
    double betweenPercent; // MAD / median of the workers' medians
};
Spread WorkerSpread(const WorkerSamples& samples);

struct UTest {
    double u;      // U of the first sample
    double z;      // normal approximation, tie-corrected, with continuity correction
    double pValue; // two-sided
};

// Mann-Whitney U test of two independent samples.
UTest MannWhitney(const std::vector<double>& a, const std::vector<double>& b);

} // namespace lab
