// The change of two simulated runs of one plan, cell by cell, as `ab --simulate` and `compare`
// give it (SimulatedChange), with the verdict on them (SimulatedVerdict).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/lab/report/model.h"

namespace lab {

// The cells of `old` that `now` has too, in the order of `old`; `only` gets the names of those
// in one of them only.
std::vector<SimulatedChange> SimulatedChanges(const std::vector<CellResult>& old,
                                              const std::vector<CellResult>& now,
                                              std::vector<std::string>* only = nullptr);

// The table of them: a line naming the estimate and the least change called, then the column
// table (SimulatedChangeColumns).
void PrintSimulatedChanges(std::ostream& out, const std::vector<SimulatedChange>& changes);

} // namespace lab
