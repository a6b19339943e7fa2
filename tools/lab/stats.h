// The lab's statistics over K repeated careful measurements of one subject.
#pragma once

#include <cstddef>
#include <vector>

#include "bench/timing.h"

double Median(std::vector<double> values);

// The median of |x - median| as a percentage of the median: how far a typical measurement lies
// from the middle one (nanobench's err%). 0 for a median of 0.
double MedianAbsolutePercentDeviation(const std::vector<double>& values);

struct Summary {
    double minPerCall;    // the smallest block count over the K measurements, per call
    double medianPerCall; // the median block count, per call
    double spreadPercent; // MedianAbsolutePercentDeviation of the per-call counts
};

// `blocks`: K results of MeasureMinCycles for blocks of `calls` calls each.
Summary Summarise(const std::vector<CycleCount>& blocks, std::size_t calls);
