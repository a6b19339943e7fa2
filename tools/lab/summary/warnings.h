// What a careful reader must know before trusting a run's figures: the context's cautions and
// the cells whose figures are too uncertain to lean on, one line each.
#pragma once

#include <string>
#include <vector>

#include "tools/lab/report/model.h"

namespace lab {

// The warnings' thresholds; each message is built from its own.
inline constexpr double kIntervalWarningPercent = 5.0; // a 95 % interval wider than +-this
inline constexpr double kBetweenWarningPercent = 1.0;  // a spread between workers above this,
inline constexpr double kBetweenWithinFactor = 3.0;    // and this many times the spread within
// A warning about many cells names this many and counts the rest: a run of the cost against
// length once named 611 cells in one line of 12,452 bytes.
inline constexpr std::size_t kNamedCells = 10;

std::vector<std::string> Warnings(const Context& context, const std::vector<CellResult>& cells);

} // namespace lab
