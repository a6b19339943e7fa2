// The change of two simulated runs of one plan, cell by cell, as `ab --simulate` and `compare`
// give it: the counts per call on each side and their change, exact (counts repeat from run to
// run, so there is no interval), with the verdict on them (SimulatedVerdict).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/lab/report/model.h"

namespace lab {

struct SimulatedChange {
    std::string name;
    double oldCycles, newCycles;             // simulated cycles per call
    double oldInstructions, newInstructions; // per call
    double change;                           // of the simulated cycles: new / old - 1
    double instructionsChange;
    std::string verdict; // SimulatedVerdict's, as VerdictText gives it
};

// The cells of `old` that `now` has too, in the order of `old`; `only` gets the names of those
// in one of them only.
std::vector<SimulatedChange> SimulatedChanges(const std::vector<CellResult>& old,
                                              const std::vector<CellResult>& now,
                                              std::vector<std::string>* only = nullptr);

// The table of them: a line naming the estimate, the heading, a line a cell.
void PrintSimulatedChanges(std::ostream& out, const std::vector<SimulatedChange>& changes);

} // namespace lab
