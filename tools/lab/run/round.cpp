#include "round.h"

#include <map>

#include "tools/lab/stats/stats.h"

namespace lab {

double TickStep(const Gathered& g) {
    std::vector<double> steps;
    for (const WorkerInfo& w : g.workers) steps.push_back(w.tickStep);
    return steps.empty() ? 1 : Median(steps);
}

std::vector<bool> QuietFlags(const Gathered& g) {
    std::map<int, std::vector<double>> canaries;
    for (const Round& r : g.rounds) canaries[r.worker].push_back(r.canary);
    std::map<int, double> cut;
    for (const auto& [worker, values] : canaries) cut[worker] = Median(values);
    std::vector<bool> quiet;
    for (const Round& r : g.rounds) quiet.push_back(r.canary <= cut[r.worker]);
    return quiet;
}

Gathered QuietRounds(const Gathered& g) {
    const std::vector<bool> quiet = QuietFlags(g);
    Gathered kept{g.workers, {}};
    for (std::size_t i = 0; i < g.rounds.size(); ++i) {
        if (quiet[i]) kept.rounds.push_back(g.rounds[i]);
    }
    return kept;
}

} // namespace lab
