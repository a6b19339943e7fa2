/*
 * Turns the cycle counts of timed blocks into figures per call: each block is divided by its
 * number of calls, and the results give a minimum, a median and a spread around that median.
 */
#include "stats.h"

#include <algorithm>
#include <cmath>

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double MedianAbsolutePercentDeviation(const std::vector<double>& values) {
    const double median = Median(values);
    if (median == 0) return 0;
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (double v : values) deviations.push_back(std::fabs(v - median));
    return Median(deviations) / std::fabs(median) * 100;
}

// Blocks of 100, 120 and 200 cycles with 10 calls each give 10, 12 and 20: minimum 10, median 12,
// and a spread of 2 / 12, about 16.7 %. No blocks give all zeros.
Summary Summarise(const std::vector<CycleCount>& blocks, std::size_t calls) {
    std::vector<double> perCall;
    perCall.reserve(blocks.size());
    for (CycleCount b : blocks)
        perCall.push_back(static_cast<double>(b) / static_cast<double>(calls));
    Summary s{};
    if (perCall.empty()) return s;
    s.minPerCall = *std::min_element(perCall.begin(), perCall.end());
    s.medianPerCall = Median(perCall);
    s.spreadPercent = MedianAbsolutePercentDeviation(perCall);
    return s;
}
