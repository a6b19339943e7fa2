// `valbench-lab compare OLD.json NEW.json`: per cell the change of the median ticks, its 95 %
// interval, and a verdict from the Mann-Whitney U test over the two runs' quiet rounds.
#pragma once

#include <ostream>
#include <string>

namespace lab {

inline constexpr double kComparePValue = 0.01;         // a verdict needs p below this
inline constexpr double kCompareSmallestChange = 0.01; // and a change of at least this
inline constexpr std::size_t kCompareWeakRounds = 9;   // fewer rounds a side: a weak verdict

// Returns the process exit code (2 when a file cannot be read).
int CompareRuns(std::ostream& out, std::ostream& err, const std::string& oldJson,
                const std::string& newJson);

} // namespace lab
