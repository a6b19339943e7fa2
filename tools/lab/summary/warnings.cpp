/*
 * Turns a run's context and its cells' estimates into one-line cautions, and adds nothing for a
 * condition that does not hold. The order of the lines is the order of the checks: first those on
 * the run as a whole, then the cells without a ratio, then the spreads between workers. The wide
 * intervals come last, because one loop over the cells gathers them and their counts are known
 * only when it ends. The limits and the wording of the widths come from the header's constants.
 */
#include "warnings.h"

#include <cmath>
#include <cstdio>

#include "tools/lab/report/format.h"
#include "tools/lab/run/round.h"

namespace lab {

namespace {

// Half the interval's width as a share of the median's size: low 95, high 105 and median 100 give
// 5. A zero median gives 0 instead of a division by zero, and so no warning. A NaN passes through,
// and fails the callers' comparisons.
double HalfWidthPercent(const Estimate& e) {
    return e.median == 0 ? 0 : (e.high - e.low) / 2 / std::fabs(e.median) * 100;
}

std::string Percent(double v) {
    char text[32];
    // One decimal is for reading only; the limits are tested on the unrounded value, so a cell at
    // 5.04 is listed as "5.0 %".
    std::snprintf(text, sizeof text, "%.1f %%", v);
    return text;
}

// "5 %" for the thresholds, which are whole numbers.
std::string Threshold(double v) {
    return Number(v) + " %";
}

// "A, B, C": the names, up to kNamedCells of them, then how many more.
std::string Named(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kNamedCells; ++i) {
        text += (i ? ", " : "") + names[i];
    }
    // With 12 names the loop stops after ten and this adds " and 2 more"; with exactly ten nothing
    // is added.
    if (names.size() > kNamedCells) {
        text += " and " + std::to_string(names.size() - kNamedCells) + " more";
    }
    return text;
}

} // namespace

// What a careful reader must know before trusting the figures.
std::vector<std::string> Warnings(const Context& context, const std::vector<CellResult>& cells) {
    std::vector<std::string> w;
    const std::string wide = "wider than +-" + Threshold(kIntervalWarningPercent);
    if (!context.invariantTsc) {
        w.push_back("no invariant TSC: ticks are not a fixed rate; compare the core cycles");
    }
    if (context.hypervisor) {
        w.push_back("running under a hypervisor: other guests share the cores, and the TSC may "
                    "be the host's");
    }
    if (context.plannedProcesses > context.processes) {
        w.push_back("the time was used after " + std::to_string(context.processes) + " of " +
                    std::to_string(context.plannedProcesses) +
                    " worker processes: give the run more --time for all of them");
    }
    if (context.movedRounds > 0) {
        w.push_back("the core clock moved within " + std::to_string(context.movedRounds) + " of " +
                    std::to_string(context.rounds) + " rounds (probes more than " +
                    Threshold(kClockMovedPercent) +
                    " apart): ticks of those rounds mix two speeds");
    }
    // Doubling the quiet pairs tests for less than half without a division: 4 of 10 gives 8 < 10
    // and warns, 5 of 10 does not.
    if (context.pairs > 0 && 2 * context.quietPairs < context.pairs) {
        w.push_back("only " + std::to_string(context.quietPairs) + " of " +
                    std::to_string(context.pairs) +
                    " pairs of a cell and its baseline ran on a quiet processor, and the ratios "
                    "come from those: the machine was busy (other work, or the host's other "
                    "guests) and changed speed within the run; where most of a run is slow, its "
                    "ratios are a slower machine's, and may lie outside the next run's intervals");
    }
    if (context.probedRounds > 0 && !context.ratiosFromFast) {
        w.push_back("the processor was in its fast state in only " +
                    std::to_string(context.fastRounds) + " of " +
                    std::to_string(context.probedRounds) +
                    " rounds (the host left no fast processor to move to for most of the run): "
                    "the ratios come from every round, mostly of the slow state, where each "
                    "subject costs its own amount more; they agree with runs in that state, not "
                    "with runs in the fast one");
    }
    std::vector<std::string> unpaired;
    for (const CellResult& r : cells) {
        // A cell that names no baseline has no ratio to miss, so it is passed over; only a NaN
        // beside a named baseline counts.
        if (!r.baseline.empty() && std::isnan(r.ratio.median)) unpaired.push_back(r.name);
    }
    // The fifth and the single worker in this text are written out by hand and mirror
    // kLeastQuietShare and kLeastQuietWorkers in the verdicts, so they have to be changed
    // together.
    if (!unpaired.empty()) {
        w.push_back(std::to_string(unpaired.size()) +
                    (unpaired.size() == 1 ? " cell has" : " cells have") +
                    " no ratio: too few of its pairs ran on a quiet processor (under a fifth, or "
                    "in no more than one worker of several) (" +
                    Named(unpaired) + ")");
    }
    int lengthCells = 0, wideLengthCells = 0;
    std::vector<std::string> wideCells, wideRatios;
    for (const CellResult& r : cells) {
        const double half = HalfWidthPercent(r.ticks);
        // The cost against length has hundreds of cells: one line for all of them.
        if (!ShownInTables(r)) {
            // Counted before the width is tested, since it is the total in "N of M cells". The
            // continue below also keeps these cells out of the ratio and worker checks.
            ++lengthCells;
            if (half > kIntervalWarningPercent) ++wideLengthCells;
            continue;
        }
        // The cells with wide intervals, each with its width, in one line of each kind.
        if (half > kIntervalWarningPercent) wideCells.push_back(r.name + " +-" + Percent(half));
        // Ratios are tested apart from the ticks, so one cell can appear in both lists. The finite
        // test drops cells whose ratio is NaN.
        if (std::isfinite(r.ratio.median) && HalfWidthPercent(r.ratio) > kIntervalWarningPercent) {
            wideRatios.push_back(r.name + " +-" + Percent(HalfWidthPercent(r.ratio)));
        }
        const double within = r.Statistic(kWithinWorkers);
        const double between = r.Statistic(kBetweenWorkers);
        // Both limits must be passed. With 0.5 % within, a spread of 1.2 % between workers stays
        // silent (the limit is 1.5 %) and 1.6 % warns; 0.4 % against 0.1 % is four times as much
        // but under the 1 % floor.
        if (context.processes > 1 && between > kBetweenWarningPercent &&
            between > kBetweenWithinFactor * within) {
            // Added at once, one line a cell, so kNamedCells does not limit these.
            w.push_back(r.name + ": spread between workers " + Percent(between) +
                        " is much larger than within them (" + Percent(within) +
                        "): the machine's state moved between processes");
        }
    }
    // The count is of all the wide cells, even when Named cuts the list short.
    if (!wideCells.empty()) {
        w.push_back(std::to_string(wideCells.size()) +
                    (wideCells.size() == 1 ? " cell has" : " cells have") + " a 95 % interval " +
                    wide + " (" + Named(wideCells) +
                    "): too few rounds, or a busy machine; give the run more --time");
    }
    if (!wideRatios.empty()) {
        w.push_back(std::to_string(wideRatios.size()) +
                    (wideRatios.size() == 1 ? " ratio has" : " ratios have") + " a 95 % interval " +
                    wide + " (" + Named(wideRatios) + ")");
    }
    if (wideLengthCells > 0) {
        w.push_back(std::to_string(wideLengthCells) + " of " + std::to_string(lengthCells) +
                    " cells of the cost against length have a 95 % interval " + wide +
                    ": give the run more --time");
    }
    return w;
}

} // namespace lab
