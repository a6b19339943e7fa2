// `valbench-lab ab OLD NEW`: two builds of the lab on one plan, measured in pairs of workers
// (tools/lab/run/pairs.h); each cell's change comes from those pairs of measurements.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "tools/lab/report/model.h"
#include "tools/lab/run/plan.h"
#include "tools/lab/run/workers.h"

namespace lab {

struct AbSides {
    std::string oldLab, newLab;   // the two executables
    std::string oldJson, newJson; // where to write each side's run, or ""
};

// The change of one cell: the ratio new/old of each round's two measurements, grouped by the
// pair of workers, with the interval of the lab's other figures (the wider of the two-level
// bootstrap and the pairs' t interval) and one step of the counter on either side.
// Its row: `change` the median of the pairs' ratios less 1 with its 95 % interval, `p` the sign
// test of the pairs' median ratios against 1 (for the reader), `verdict` AbVerdict's; `beyond`
// is not used (the turns leave the machine out).
using AbCell = ChangeRow;
std::vector<AbCell> AbChanges(const Plan& plan, const Gathered& old, const Gathered& now,
                              std::uint64_t seed);

// Each build's simulated worker in turn, once each (`workerArguments`, which make the plan), after
// both builds' plans for `arguments` agree with `plan`. The exit codes as RunAb's.
int RunSimulatedAb(const AbSides& sides, const Plan& plan,
                   const std::vector<std::string>& arguments,
                   const std::vector<std::string>& workerArguments, const RunSetting& setting,
                   std::ostream& out, std::ostream& err);

// Returns the exit code: 0, 2 with one line on `err` for executables that cannot be run or whose
// plans differ, 3 when a worker fails or a build says nothing for run.silence seconds, 74 when a
// JSON file cannot be written.
int RunAb(const AbSides& sides, const Plan& plan, const WorkerOptions& run,
          const std::vector<std::string>& arguments, const RunSetting& setting, std::ostream& out,
          std::ostream& err);

} // namespace lab
