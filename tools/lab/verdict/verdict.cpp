/*
 * Decides verdicts from figures already worked out by the callers; nothing is kept between calls.
 * The level FastestLevel finds is what RoundIsFast measures a round against. The comparisons are
 * written so that a NaN figure is itself never called a change, a met goal, a fast round or a
 * quiet pair.
 */
#include "verdict.h"

#include <algorithm>
#include <cmath>

namespace lab {

std::string VerdictText(const Verdict& v) {
    std::string text = v.change == Change::kFaster      ? "faster"
                       : v.change == Change::kSlower    ? "slower"
                       : v.change == Change::kNotJudged ? "not judged"
                                                        : "no change";
    if (v.weak) text += " (under " + std::to_string(kLeastWorkers) + " workers: weak)";
    return text;
}

bool MachineMovedTooFar(double machine) {
    // Written as a negated <= so that a NaN move counts as too far; with a plain > it would be
    // judged.
    return !(std::fabs(machine) <= kMostMachineMove);
}

Verdict CompareVerdict(double p, double beyond, double machine, std::size_t oldWorkers,
                       std::size_t newWorkers) {
    Verdict v;
    if (MachineMovedTooFar(machine)) {
        v.change = Change::kNotJudged;
    } else if (p < kCompareP && std::fabs(beyond) >= kCompareLeastChange) {
        v.change = beyond < 0 ? Change::kFaster : Change::kSlower;
    }
    // Set whatever the change is, so "no change" and "not judged" can be weak too.
    v.weak = oldWorkers < kLeastWorkers || newWorkers < kLeastWorkers;
    return v;
}

Verdict AbVerdict(const Estimate& change) {
    Verdict v;
    const bool apart = change.low > 0 || change.high < 0;
    if (apart && std::fabs(change.median) >= kAbLeastChange) {
        v.change = change.median < 0 ? Change::kFaster : Change::kSlower;
    }
    return v;
}

Verdict SimulatedVerdict(double instructionsChange, double cyclesChange) {
    Verdict v;
    // Cycles decide once they reach 2 %: instructions +1 % with cycles -3 % is faster, but with
    // cycles -1 % it is slower.
    const bool cycles = std::fabs(cyclesChange) >= kSimulatedLeastCyclesChange;
    if (cycles || std::fabs(instructionsChange) >= kSimulatedLeastChange) {
        const double change = cycles ? cyclesChange : instructionsChange;
        v.change = change < 0 ? Change::kFaster : Change::kSlower;
    }
    return v;
}

bool GoalMet(const Estimate& ratio, double target) {
    return ratio.high < target; // false for NaN
}

bool RoundIsFast(double stateCycles, double fastest) {
    return stateCycles <= fastest * (1 + kFastStatePercent / 100); // false for NaN
}

double FastestLevel(std::vector<double> readings) {
    // A NaN would break the ordering that sort needs.
    std::erase_if(readings, [](double v) { return !std::isfinite(v); });
    if (readings.empty()) return NAN;
    std::sort(readings.begin(), readings.end());
    const std::size_t least =
        std::min(readings.size(), static_cast<std::size_t>(kFastestLevelRounds));
    // Sorted, so a window's last reading vouches for those between. For 2.8, 6, 6.3, 6.5 the first
    // window fails (6.3 > 3.08) and the second returns 6 (6.5 <= 6.6).
    for (std::size_t i = 0; i + least <= readings.size(); ++i) {
        if (readings[i + least - 1] <= readings[i] * (1 + kFastestLevelPercent / 100))
            return readings[i];
    }
    return readings.front();
}

bool FastRoundsCount(int fastRounds, int probedRounds) {
    // Without the first test, 0 of 0 rounds would pass.
    return probedRounds > 0 && fastRounds >= kLeastFastShare * probedRounds;
}

bool PairIsQuiet(double baselineBeside, double typical) {
    return baselineBeside > 0 && std::fabs(baselineBeside / typical - 1) <= kQuietPercent / 100;
}

bool RatioStands(int quietWorkers, int workers, double quietPairs, double pairs) {
    if (quietWorkers == 0) return false;
    // One quiet worker is enough only when a single worker ran.
    if (quietWorkers < kLeastQuietWorkers && workers >= kLeastQuietWorkers) return false;
    return quietPairs >= kLeastQuietShare * pairs;
}

} // namespace lab
