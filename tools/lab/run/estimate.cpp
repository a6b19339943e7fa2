#include "estimate.h"

#include <algorithm>
#include <cmath>

#include "bench/real_services.h"
#include "measure.h"

using namespace valbench;

namespace lab {

BlockTicks TimeBlocks(const Plan& plan) {
    using S = RealServices;
    BlockTicks blocks;
    for (const Cell& cell : plan.cells) {
        const CellData data = cell.Data();
        CycleCount ticks = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const CycleCount start = S::ReadSerialisedTimeStampCounter();
            cell.subject->run(data);
            ticks = S::ReadSerialisedTimeStampCounter() - start;
        }
        blocks.cells.push_back(static_cast<double>(ticks));
    }
    // The smallest of a few: the others hold what else the machine did.
    CycleCount least = INT64_MAX;
    for (int k = 0; k < 5; ++k) {
        const CycleCount start = S::ReadSerialisedTimeStampCounter();
        MeasureMinCycles<S, kLabTrials / kVisits>([] {});
        least = std::min(least, S::ReadSerialisedTimeStampCounter() - start);
    }
    blocks.measurement = static_cast<double>(least);
    return blocks;
}

int VisitTrials(bool cold, double blockTicks) {
    if (cold) return kColdTrials / kVisits;
    // Every trial, or those that fit the budget of a long block, but no fewer than its least.
    const double fit = std::ceil(static_cast<double>(kLongBlockBudget.ticks) / blockTicks);
    return static_cast<int>(std::clamp(fit, static_cast<double>(kLongBlockBudget.trials),
                                       static_cast<double>(kLabTrials / kVisits)));
}

double RoundTicks(const Plan& plan, const BlockTicks& blocks) {
    auto visit = [&](std::size_t c) {
        const double b = blocks.cells.at(c);
        return VisitTrials(plan.cells[c].cold, b) * b + blocks.measurement;
    };
    double ticks = 0;
    for (std::size_t c = 0; c < plan.cells.size(); ++c) {
        ticks += visit(c);
        const int base = plan.cells[c].baseline;
        if (base >= 0 && static_cast<std::size_t>(base) != c) {
            ticks += visit(static_cast<std::size_t>(base));
        }
    }
    // Each clock probe: 9 tries of 1,000 and 21,000 additions, about a tick each.
    constexpr double kProbeTicks = 9 * 22 * 1000;
    return kVisits * ticks + 2 * kProbeTicks;
}

ExpectedTime ExpectRun(const WorkerOptions& asked, double roundSeconds, double startSeconds,
                       double usedSeconds) {
    WorkerOptions o = asked;
    o.seconds = WorkersSeconds(asked.seconds, usedSeconds);
    ExpectedTime e;
    e.roundSeconds = roundSeconds;
    // A worker: its start, the warm-up round, then its rounds within its share (RunWorker), on a
    // clock that each round moves on by the same time.
    double elapsed = startSeconds + roundSeconds;
    MeasureRoundsWithin(
        o.seconds / o.processes, [&] { return elapsed; },
        [&](int) {
            elapsed += roundSeconds;
            return true;
        });
    e.workerSeconds = elapsed;
    // The parent: another worker while it would end within kOverrunShare of the time, kMinWorkers
    // at least (RunWorkers); with no time, every one.
    e.workers = std::min(o.processes, kMinWorkers);
    while (e.workers < o.processes && (o.seconds <= 0 || (e.workers + 1) * e.workerSeconds <=
                                                             (1 + kOverrunShare) * o.seconds)) {
        ++e.workers;
    }
    e.seconds = usedSeconds + e.workers * e.workerSeconds;
    return e;
}

} // namespace lab
