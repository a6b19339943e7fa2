/*
 * Takes the middle of the workers' own tick steps, so that among several one odd reading has
 * little pull.
 */
#include "round.h"

#include "tools/lab/stats/stats.h"

namespace lab {

double TickStep(const Gathered& g) {
    std::vector<double> steps;
    for (const WorkerInfo& w : g.workers) steps.push_back(w.tickStep);
    return steps.empty() ? 1 : Median(steps);
}

} // namespace lab
