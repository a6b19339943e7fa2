// `ab`'s pairs: two builds of the lab on one plan. Each pair of workers, one of each build, lives
// side by side and measures by turns, cell by cell (paced workers), so that a cell's two
// measurements lie milliseconds apart and what the machine does over seconds falls on both alike
// (on a shared VM a processor's speed moves on its own: docs/lab.md, "Why five visits").
#pragma once

#include <string>
#include <vector>

#include "plan.h"
#include "round.h"
#include "workers.h"

namespace lab {

struct PairLabs {
    std::string oldLab, newLab; // the two executables
};

// What an executable plans for these options: its cells, one a line ("--print-plan").
// kExitOk; kExitUsage, with `why`, when it cannot be run, is no lab or fails; kExitWorker when it
// says nothing for `silence` seconds (it is stopped then).
int PlanOf(const std::string& lab, std::vector<std::string> arguments, double silence,
           std::vector<std::string>& cells, std::string& why);

// run.processes pairs one after another, each given its share of twice run.seconds, the old
// build's rounds into `old` and the new one's into `now`, with a progress bar on a terminal.
// false, with `why` ("worker W of OLD (PATH) failed: ..."), when a worker fails, or says
// nothing for run.silence seconds (it is stopped then).
bool RunPairs(const PairLabs& labs, const Plan& plan, const WorkerOptions& run,
              const std::vector<std::string>& arguments, Gathered& old, Gathered& now,
              std::string& why);

} // namespace lab
