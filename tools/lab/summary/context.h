// A run's description for its reports (Context), made here and nowhere else: the setting it was
// given, and what the workers' rounds (or the simulated worker) found.
#pragma once

#include "tools/lab/report/model.h"
#include "tools/lab/run/plan.h"
#include "tools/lab/run/round.h"
#include "tools/lab/run/simulate.h"

namespace lab {

// A timed run's: the workers that ran (those asked for when none did), their rounds, the clock
// factor and the counter's rate and step as their medians, the rounds whose clock moved, the
// pairs of cells and baselines and how many were quiet, and whether every worker read the
// core's counters (if not, why not).
Context DescribeRun(const RunSetting& setting, const Plan& plan, const Gathered& gathered);

// A simulated run's: one worker's one count of every cell, under `run.simulator`.
Context DescribeSimulatedRun(const RunSetting& setting, const SimulatedRun& run);

} // namespace lab
