/*
 * Fills a report's Context by copying the run's setting and then adding what the rounds or the
 * simulated worker showed. Summarise calls DescribeRun before it computes any cell, because the
 * cells' figures use its clock factor, counter step and counter rate.
 */
#include "context.h"

#include "summarise.h"
#include "tools/lab/stats/stats.h"
#include "tools/lab/verdict/verdict.h"

using namespace valbench;

namespace lab {

Context DescribeRun(const RunSetting& setting, const Plan& plan, const Gathered& g) {
    Context context;
    static_cast<RunSetting&>(context) = setting;
    context.processes =
        g.workers.empty() ? setting.plannedProcesses : static_cast<int>(g.workers.size());
    context.rounds = static_cast<int>(g.rounds.size());
    std::vector<double> factors, rates;
    for (const Round& r : g.rounds) {
        factors.push_back(r.ticksPerCycle);
        if (r.clockMoved) ++context.movedRounds;
    }
    for (const WorkerInfo& w : g.workers) rates.push_back(w.tscHz);
    context.ticksPerCycle = Median(factors);
    context.tickStep = TickStep(g);
    context.tscHz = Median(rates);
    // False without workers, and one worker lacking counters makes it false for the whole run; of
    // several such workers, the last one's reason is kept.
    context.counters = !g.workers.empty();
    for (const WorkerInfo& w : g.workers) {
        context.counters = context.counters && w.counters;
        if (!w.counters) context.countersWhy = w.why;
    }
    context.quietPercent = kQuietPercent;
    const RoundStates states = StatesOf(g);
    context.fastestState = states.fastest;
    context.probedRounds = states.probed;
    context.fastRounds = states.fast;
    context.ratiosFromFast = states.fastOnly;
    context.fastStatePercent = kFastStatePercent;
    // A pair is one cell, other than its own baseline, in one round: two such cells over ten
    // rounds make 20.
    const QuietCount quiet = CountQuietPairs(plan, g);
    context.pairs = quiet.pairs;
    context.quietPairs = quiet.quiet;
    return context;
}

Context DescribeSimulatedRun(const RunSetting& setting, const SimulatedRun& run) {
    Context context;
    // Copied first, since plannedProcesses from the setting is overwritten with 1 below.
    static_cast<RunSetting&>(context) = setting;
    context.simulated = true;
    context.simulator = run.simulator;
    context.simulatedCaches = kSimulatedCaches;
    context.processes = context.plannedProcesses = 1;
    context.rounds = 1;
    return context;
}

} // namespace lab
