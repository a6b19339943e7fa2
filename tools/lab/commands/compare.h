// `valbench-lab compare OLD.json NEW.json`: per cell the change of the median ticks between two
// saved runs, the part of it beyond what every cell shared (the machine), its 95 % interval, and
// a verdict from the Mann-Whitney U test over the two runs' worker medians. Two simulated runs
// (--simulate) are compared by their counts instead, exactly (simulated_changes.h).
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace lab {

// Returns the process exit code: 0, or 2 with one line on `err` when a file is no saved run,
// the two have no cell in common, or some cells are in one file only (the others are compared).
int CompareRuns(std::ostream& out, std::ostream& err, const std::string& oldJson,
                const std::string& newJson);

} // namespace lab
