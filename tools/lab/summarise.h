// From the plan and the workers' rounds to the figures a reader gets: per cell the median ticks
// and core cycles per call with their 95 % intervals, the statistics of its rounds, the paired
// ratio to the baseline with its interval, and the warnings.
#pragma once

#include <cstdint>

#include "tools/lab/report/model.h"
#include "tools/lab/run/plan.h"
#include "tools/lab/run/round.h"

namespace lab {

// The warnings' thresholds; each message is built from its own.
inline constexpr double kIntervalWarningPercent = 5.0; // a 95 % interval wider than +-this
inline constexpr double kBetweenWarningPercent = 1.0;  // a spread between workers above this,
inline constexpr double kBetweenWithinFactor = 3.0;    // and this many times the spread within

// The paired ratio of cell a to cell b: in each round a's ticks over b's from that round, the
// median of those, and its interval (EstimateOf), widened by what one step of the counter in
// each cell's block can move the ratio.
Estimate PairedRatio(const Plan& plan, const Gathered& gathered, int processes, std::size_t a,
                     std::size_t b, std::uint64_t seed);

// The report of a run: the figures from its rounds, and every round for the JSON.
LabReport Summarise(const Plan& plan, const Gathered& gathered, Context context);

} // namespace lab
