/*
 * Computes a run's medians, their intervals and spreads, and the tests that compare two runs,
 * mostly from samples grouped by worker. EstimateOf brings the main path together: the pooled
 * median, with the outer bounds of a bootstrap interval and a Student's t interval around it.
 * Random draws come from a generator handed to the callbacks of Bootstrap, so their order is part
 * of the result for a given seed. Input with nothing to compare gives a neutral answer, 0 for a
 * figure or 1 for a p-value.
 */
#include "stats.h"

#include <algorithm>
#include <cmath>

namespace lab {

// Takes a copy because the selection reorders it.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const std::size_t mid = values.size() / 2;
    // Selecting costs linear time on average where a full sort would not. Afterwards nothing
    // before `mid` is greater than the value there, so for an even count the lower middle is the
    // largest of the front part: 4, 1, 3, 2 give 3 and 2, hence 2.5.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid),
                     values.end());
    const double upper = values[mid];
    if (values.size() % 2) return upper;
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2;
}

double Quantile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // For 10, 20, 30, 40 and p = 0.25 the position is 0.75, three quarters of the way from 10 to
    // 20: 17.5. At p = 1 `below` is already the last index, so `above` is held there.
    const double position = p * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double fraction = position - static_cast<double>(below);
    return values[below] + (values[above] - values[below]) * fraction;
}

double MedianAbsolutePercentDeviation(const std::vector<double>& values) {
    const double median = Median(values);
    if (median == 0) return 0;
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (double v : values) deviations.push_back(std::fabs(v - median));
    return Median(deviations) / std::fabs(median) * 100;
}

// Every round weighs the same here, so a worker with more rounds pulls the median more.
double PooledMedian(const WorkerSamples& samples) {
    std::vector<double> all;
    for (const std::vector<double>& w : samples) all.insert(all.end(), w.begin(), w.end());
    return Median(std::move(all));
}

namespace {

// x % d for a divisor fixed over many draws, exactly, without a division: with M = 2^128 / d
// rounded up, the low 128 bits of M x are x / d's fraction scaled by 2^128, and its product
// with d has x % d above bit 128 (Lemire, Kaser and Kurz, "Faster remainder by direct
// computation", 2019). Where the compiler has no 128-bit integers, the division.
struct Remainder {
    std::uint64_t d;
#ifdef __SIZEOF_INT128__
    unsigned __int128 m;
    // The divisor must not be 0. For 1 the sum wraps to 0, which still gives the right remainder,
    // 0. For 4 it is 2^126: with x = 7 the low bits are 3 * 2^126, and times 4 that leaves 3 above
    // bit 128.
    explicit Remainder(std::uint64_t divisor)
        : d(divisor), m(~static_cast<unsigned __int128>(0) / divisor + 1) {}
    std::uint64_t Of(std::uint64_t x) const {
        // The product wraps at 128 bits on purpose: what is lost is the whole quotient.
        const unsigned __int128 low = m * x;
        // Multiplying by `d` can need 192 bits, so the two halves are multiplied apart. Both are
        // already shifted down by 64, the sum cannot overflow, and one more shift by 64 reaches
        // bit 128.
        const unsigned __int128 high = (low >> 64) * d;
        const unsigned __int128 below =
            (static_cast<unsigned __int128>(static_cast<std::uint64_t>(low)) * d) >> 64;
        return static_cast<std::uint64_t>((high + below) >> 64);
    }
#else
    explicit Remainder(std::uint64_t divisor) : d(divisor) {}
    std::uint64_t Of(std::uint64_t x) const {
        return x % d;
    }
#endif
};

} // namespace

// Makes Remainder, which is local to this file, reachable from outside it.
std::uint64_t RemainderForTest(std::uint64_t x, std::uint64_t d) {
    return Remainder(d).Of(x);
}

Interval BootstrapMedian(const WorkerSamples& samples, std::uint64_t seed, int resamples) {
    // The same draws as a resample of the values themselves (random.Below on each), but each
    // value stands as its rank among all of them: a resample's median is then found by
    // counting its ranks, not by sorting its values, and is the same median.
    std::vector<double> sorted;
    for (const std::vector<double>& w : samples) sorted.insert(sorted.end(), w.begin(), w.end());
    if (sorted.empty()) return Interval{0, 0};
    std::sort(sorted.begin(), sorted.end());
    struct Worker {
        std::vector<std::uint32_t> ranks;
        Remainder below;
    };
    std::vector<Worker> workers;
    for (const std::vector<double>& w : samples) {
        // An empty worker has nothing to draw, and its Remainder would divide by zero.
        if (w.empty()) continue;
        Worker& worker = workers.emplace_back(Worker{{}, Remainder(w.size())});
        for (double v : w) {
            // Equal values share the first of their places: in 5, 7, 7, 9 both sevens get rank 1,
            // and rank 2 is never counted.
            worker.ranks.push_back(static_cast<std::uint32_t>(
                std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin()));
        }
    }
    const Remainder pick(workers.size());
    std::vector<std::uint32_t> counts(sorted.size());
    // The counts are shared by all draws and cleared at the start of each. A worker is drawn
    // first, then its rounds; another order of calls to `random` would change the interval a seed
    // gives.
    return Bootstrap(seed, resamples, [&](SplitMix64& random) {
        std::fill(counts.begin(), counts.end(), 0u);
        std::size_t drawn = 0;
        for (std::size_t k = 0; k < workers.size(); ++k) {
            const Worker& w = workers[static_cast<std::size_t>(pick.Of(random.Next()))];
            for (std::size_t i = 0; i < w.ranks.size(); ++i)
                ++counts[w.ranks[static_cast<std::size_t>(w.below.Of(random.Next()))]];
            drawn += w.ranks.size();
        }
        // The value at place `mid` of the drawn ones in order, and the one before it.
        const std::size_t mid = drawn / 2;
        // With counts 2, 0, 1, 1 four values are drawn and `mid` is 2: the walk passes two values
        // and stops at rank 2, the upper middle. As `seen` equals `mid`, the lower one is at the
        // nearest earlier rank with a count, rank 0. Both walks end, because the counts add up to
        // more than `mid` and a value was passed.
        std::size_t seen = 0, r = 0;
        while (seen + counts[r] <= mid) seen += counts[r++];
        const double upper = sorted[r];
        if (drawn % 2) return upper;
        double lower = upper;
        if (seen == mid) { // the one before lies in an earlier rank
            std::size_t q = r;
            while (counts[--q] == 0) {
            }
            lower = sorted[q];
        }
        return (lower + upper) / 2;
    });
}

Interval BootstrapChange(const std::vector<double>& a, const std::vector<double>& b,
                         std::uint64_t seed, int resamples) {
    if (a.empty() || b.empty()) return Interval{0, 0};
    std::vector<double> drawnA(a.size()), drawnB(b.size());
    // The two sides are drawn independently, all of `a` first. The result is a relative change:
    // medians of 100 and 110 give 0.1.
    return Bootstrap(seed, resamples, [&](SplitMix64& random) {
        for (double& v : drawnA) v = a[random.Below(a.size())];
        for (double& v : drawnB) v = b[random.Below(b.size())];
        return Median(drawnB) / Median(drawnA) - 1;
    });
}

Estimate EstimateOf(const WorkerSamples& samples, std::uint64_t seed) {
    const Interval b = BootstrapMedian(samples, seed);
    const Interval t = WorkerTInterval(samples);
    // Each bound is chosen by itself, so the low one may come from one method and the high one
    // from the other.
    return Estimate{PooledMedian(samples), std::min(b.low, t.low), std::max(b.high, t.high)};
}

double StudentT975(int degrees) {
    // clang-format off
    static constexpr double kTable[] = {
        12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
        2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
        2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    // clang-format on
    if (degrees < 1) return INFINITY;
    if (degrees <= 30) return kTable[degrees - 1];
    // For 40 degrees this gives 2.020; as the degrees grow it falls towards the normal
    // distribution's 1.960.
    return 1.960 + 2.4 / degrees; // within 0.01 of the true value from 31 up
}

Interval WorkerTInterval(const WorkerSamples& samples) {
    std::vector<double> counts;
    for (const std::vector<double>& w : samples) {
        if (!w.empty()) counts.push_back(static_cast<double>(w.size()));
    }
    const double typical = Median(counts);
    std::vector<double> medians;
    bool positive = true;
    for (const std::vector<double>& w : samples) {
        // A worker with far fewer rounds than the typical one is left out of the medians, since
        // its median would count as much as a full one. Were the factor 2 and the typical count
        // 10, 4 rounds would drop out and 5 stay. The centre still pools every round.
        if (!w.empty() && static_cast<double>(w.size()) * kLightWorkerFactor >= typical) {
            medians.push_back(Median(w));
            positive = positive && medians.back() > 0;
        }
    }
    const double centre = PooledMedian(samples);
    const std::size_t n = medians.size();
    if (n < 2) return Interval{centre, centre};
    // With only positive medians the interval is worked out on logarithms and becomes a factor: a
    // centre of 100 and a half width of 0.1 give about 90.5 to 110.5, and the low end cannot fall
    // below 0. One median of 0 or less turns this off, as it has no logarithm.
    if (positive) {
        for (double& m : medians) m = std::log(m);
    }
    double mean = 0;
    for (double m : medians) mean += m;
    mean /= static_cast<double>(n);
    double squares = 0;
    for (double m : medians) squares += (m - mean) * (m - mean);
    // The squares are divided by n - 1 because the mean comes from the same medians; the return
    // above guarantees n is at least 2.
    const double standardError =
        std::sqrt(squares / static_cast<double>(n - 1)) / std::sqrt(static_cast<double>(n));
    const double half = StudentT975(static_cast<int>(n) - 1) * standardError;
    if (positive) return Interval{centre * std::exp(-half), centre * std::exp(half)};
    return Interval{centre - half, centre + half};
}

// Each worker counts once, however many rounds it has.
double WithinWorkersPercent(const WorkerSamples& samples) {
    std::vector<double> within;
    for (const std::vector<double>& w : samples) {
        if (!w.empty()) within.push_back(MedianAbsolutePercentDeviation(w));
    }
    return Median(within);
}

double BetweenWorkersPercent(const WorkerSamples& samples) {
    std::vector<double> medians;
    for (const std::vector<double>& w : samples) {
        if (!w.empty()) medians.push_back(Median(w));
    }
    return MedianAbsolutePercentDeviation(medians);
}

double SignTestP(const std::vector<double>& differences) {
    int above = 0, below = 0;
    for (double d : differences) {
        // Differences of exactly 0 count for neither side and drop out of `n`.
        above += d > 0;
        below += d < 0;
    }
    const int n = above + below, fewer = std::min(above, below);
    if (n == 0) return 1;
    // 2 * P(X <= fewer) for X ~ Binomial(n, 1/2), from the binomial coefficients.
    double coefficient = 1, tail = 0;
    for (int k = 0; k <= fewer; ++k) {
        tail += coefficient;
        // Steps from one binomial coefficient to the next without factorials. Four differences
        // above and one below add 1 + 5 = 6, and 2 * 6 / 32 gives 0.375.
        coefficient = coefficient * (n - k) / (k + 1);
    }
    // An even split counts the middle term twice: one above and one below give 1.5, hence the cap
    // at 1.
    return std::min(1.0, 2 * tail / std::pow(2.0, n));
}

UTest MannWhitney(const std::vector<double>& a, const std::vector<double>& b) {
    struct Ranked {
        double value;
        bool first;
    };
    std::vector<Ranked> all;
    for (double v : a) all.push_back({v, true});
    for (double v : b) all.push_back({v, false});
    std::sort(all.begin(), all.end(),
              [](const Ranked& x, const Ranked& y) { return x.value < y.value; });

    // Average ranks over ties; the tie term sum(t^3 - t) corrects the variance.
    double rankSumA = 0, ties = 0;
    for (std::size_t i = 0; i < all.size();) {
        // j starts past i, so the walk moves on whatever the values are.
        std::size_t j = i + 1;
        while (j < all.size() && all[j].value == all[i].value) ++j;
        // Tied values share the mean of their 1-based places: two at places 2 and 3 both get 2.5.
        // They add 2^3 - 2 = 6 to the tie term, a value on its own adds 0.
        const double rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
        for (std::size_t k = i; k < j; ++k) {
            if (all[k].first) rankSumA += rank;
        }
        const double t = static_cast<double>(j - i);
        ties += t * t * t - t;
        i = j;
    }
    const double n1 = static_cast<double>(a.size()), n2 = static_cast<double>(b.size());
    const double n = n1 + n2;
    // Takes away the smallest rank sum `a` could have, which leaves the number of pairs where `a`
    // is the greater, ties as halves: 3, 4 against 1, 2 give 7 - 3 = 4.
    const double u = rankSumA - n1 * (n1 + 1) / 2;
    const double mean = n1 * n2 / 2;
    const double variance = n1 * n2 / 12 * ((n + 1) - ties / (n * (n - 1)));
    // When all values are equal the tie term brings the variance to 0, and the samples count as
    // not different. An empty sample returns here too, before its variance is used.
    if (n1 == 0 || n2 == 0 || variance <= 0) return UTest{u, 0, 1};
    const double difference = std::fabs(u - mean);
    // The half corrects for a normal curve standing in for a U that moves in steps; the floor at 0
    // keeps a tiny difference from turning negative. The p-value uses this unsigned z, and the
    // sign given back is negative when `a` tends to be lower.
    const double z = std::max(0.0, difference - 0.5) / std::sqrt(variance);
    return UTest{u, u < mean ? -z : z, std::erfc(z / std::sqrt(2.0))};
}

} // namespace lab
