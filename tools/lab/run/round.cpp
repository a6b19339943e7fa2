#include "round.h"

#include "tools/lab/stats/stats.h"

namespace lab {

double TickStep(const Gathered& g) {
    std::vector<double> steps;
    for (const WorkerInfo& w : g.workers) steps.push_back(w.tickStep);
    return steps.empty() ? 1 : Median(steps);
}

double QuietCut(const Gathered& g) {
    std::vector<double> canaries;
    for (const Round& r : g.rounds) canaries.push_back(r.canary);
    return Median(canaries);
}

Gathered QuietRounds(const Gathered& g) {
    const double cut = QuietCut(g);
    Gathered quiet{g.workers, {}};
    for (const Round& r : g.rounds) {
        if (r.canary <= cut) quiet.rounds.push_back(r);
    }
    return quiet;
}

} // namespace lab
