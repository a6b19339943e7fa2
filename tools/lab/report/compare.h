// `valbench-lab compare OLD.json NEW.json`: per cell the change of the median ticks between two
// saved runs, the part of it beyond what every cell shared (the machine), its 95 % interval, and
// a verdict from the Mann-Whitney U test over the two runs' worker medians.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace lab {

inline constexpr double kComparePValue = 0.01;         // a verdict needs p below this
inline constexpr double kCompareSmallestChange = 0.03; // and a change beyond the machine's of this
inline constexpr std::size_t kCompareWeakWorkers = 5;  // fewer workers a side: a weak verdict
// With this many cells in common, their median change is taken for the machine's.
inline constexpr std::size_t kCompareSharedCells = 3;

// Returns the process exit code: 0, or 2 with one line on `err` when a file is no saved run,
// the two have no cell in common, or some cells are in one file only (the others are compared).
int CompareRuns(std::ostream& out, std::ostream& err, const std::string& oldJson,
                const std::string& newJson);

} // namespace lab
