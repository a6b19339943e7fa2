// The run's processes: the parent starts the workers one after another and gathers their
// rounds; a worker measures the plan and prints protocol lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lab/run/plan.h"
#include "tools/lab/run/round.h"

namespace lab {

struct WorkerOptions {
    double seconds = 10; // the whole run's
    int processes = 10;
    std::uint64_t seed = 1;
    bool noCounters = false;
};

// A worker: the same plan as the parent, a round it throws away, then rounds until its share of
// the time is used. Everything goes to standard output as protocol lines.
int RunWorker(const Plan& plan, const WorkerOptions& o, int worker);

// The parent: starts the workers with `arguments` (the parent's own, so they make the same
// plan) and "--worker N", gathers their rounds, shows a progress bar on a terminal. false, with
// the message printed, when a worker fails.
bool RunWorkers(const WorkerOptions& o, const std::vector<std::string>& arguments,
                Gathered& gathered);

} // namespace lab
