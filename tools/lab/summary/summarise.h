// From the plan and the workers' rounds to the figures a reader gets: per cell the median ticks
// and core cycles per call with their 95 % intervals, the statistics of its rounds, the paired
// ratio to the baseline with its interval, and the warnings.
#pragma once

#include <cstdint>

#include "tools/lab/report/model.h"
#include "tools/lab/run/plan.h"
#include "tools/lab/run/round.h"
#include "tools/lab/run/simulate.h"
#include "tools/lab/verdict/verdict.h"
#include "warnings.h"

namespace lab {

// The processor's state in a run's rounds, and which of them its ratios come from: the run's
// fastest level of its state probes (FastestLevel) is its fast state, a round within
// kFastStatePercent of it is fast (RoundIsFast), and when enough of the probed rounds are fast
// (FastRoundsCount) the ratios come from those alone; otherwise, or in a run without probes
// (saved before them), from every round.
struct RoundStates {
    double fastest = NAN; // the run's fastest level, in cycles; NaN without any probe
    int probed = 0;       // rounds with a probe
    int fast = 0;         // of those, in the fast state
    bool fastOnly = false;
    // Whether round x counts towards the ratios.
    bool Counts(const Round& x) const { return !fastOnly || RoundIsFast(x.stateCycles, fastest); }
};
RoundStates StatesOf(const Gathered& gathered);

// Cell c against its baseline in round x: c's ticks over those of the baseline measured beside
// it (the round's own measurement of the baseline when there is none beside it), 1 for the
// baseline itself; that baseline's ticks; whether they were quiet: the round counts (`states`)
// and the baseline lies near its typical time (PairIsQuiet).
struct PairInRound {
    double relative;
    double baseline;
    bool quiet;
};
PairInRound PairOf(const Plan& plan, const Round& x, std::size_t c, double typical,
                   const RoundStates& states);
// The baseline's typical time over the rounds that count, the median of all its measurements
// there: its own and those beside cells.
double BaselineTypical(const Plan& plan, const Gathered& gathered, std::size_t base,
                       const RoundStates& states);

// The pairs of the run's cells and their baselines, and how many were quiet. The quiet ones
// alone make the ratios however few they are: a fallback to every pair below some share made
// runs of one build land on either side of it and disagree (docs/lab.md, "Ratios at load").

struct QuietCount {
    int pairs = 0;
    int quiet = 0;
};
QuietCount CountQuietPairs(const Plan& plan, const Gathered& gathered);

// The paired ratio of cell a to cell b. When they share a baseline: in each round where both
// pairs are quiet, a's ticks over its baseline's beside it, over the same of b (for the
// baseline itself, 1); otherwise a's ticks over b's from the same round, every round. The
// median of those, and its interval (EstimateOf), widened by what one step of the counter in
// each cell's block can move the ratio. NaN unless its quiet pairs make a ratio (RatioStands).
Estimate PairedRatio(const Plan& plan, const Gathered& gathered, int processes, std::size_t a,
                     std::size_t b, std::uint64_t seed);

// The report of a run in `setting`: the figures from its rounds, and every round for the JSON.
LabReport Summarise(const Plan& plan, const Gathered& gathered, const RunSetting& setting);

// The report of a simulated run: each cell's counts, and its ratio of simulated cycles to its
// baseline's. false, with `why`, when the worker did not count a cell of the plan as planned.
bool SummariseSimulated(const Plan& plan, const SimulatedRun& run, const RunSetting& setting,
                        LabReport& report, std::string& why);

} // namespace lab
