/*
 * Defines which figures the lab's tables and data files show, as constant lists whose entries pair
 * a heading, a key and a format with a small function that reads one value from a row. Callers
 * take a list as a span from the functions at the end and walk it in order, so an entry's position
 * is its place in the output. Each entry fills either the function for a figure or the one for a
 * word, and readers test for the word first. Changing a list therefore changes the outputs built
 * from it without touching the code that lays them out.
 */
#include "columns.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace lab {

namespace {

// Wraps a figure that has no interval. Fixed writes NaN as "-", so a bound that is printed anyway
// reads as absent and not as a measured zero.
Estimate Only(double value) {
    return Estimate{value, NAN, NAN};
}

// The statistic is a template argument so that each use is a plain function, whose address fits
// the column's function pointer. A lambda that captured the id could not be converted to one.
template <StatisticId Id>
Estimate StatisticOf(const CellResult& c) {
    return Only(c.Statistic(Id));
}

// Both keys are taken from kStatistics by the same ids that the matching columns hand to
// StatisticOf, so the name and the figure stay together. kStatistics has to be usable at compile
// time for the lists below to be constexpr.
constexpr const char* kWithin = kStatistics[kWithinWorkers].key;
constexpr const char* kBetween = kStatistics[kBetweenWorkers].key;

// clang-format off
constexpr Column kColumns[] = {
    // heading   key               unit decimals data width interval-width interval counters
    {"ticks",    "ticks",          "",  1, 3, 9, 18, true,  false, [](const CellResult& c) { return c.ticks; }},
    {"cycles",   "cycles",         "",  1, 3, 9, 0,  true,  false, [](const CellResult& c) { return c.cycles; }},
    {"within",   kWithin,          "%", 1, 3, 8, 0,  false, false, StatisticOf<kWithinWorkers>},
    {"between",  kBetween,         "%", 1, 3, 9, 0,  false, false, StatisticOf<kBetweenWorkers>},
    {"ratio",    "ratio",          "",  3, 4, 9, 19, true,  false, [](const CellResult& c) { return c.ratio; }},
    {"hw cyc",   "counter_cycles", "",  1, 3, 9, 0,  false, true,  [](const CellResult& c) { return Only(c.counterCycles); }},
    {"instr",    "instructions",   "",  1, 3, 9, 0,  false, true,  [](const CellResult& c) { return Only(c.instructions); }},
    {"MB/s",     "megabytes_per_second", "", 0, 1, 8, 0, false, false, [](const CellResult& c) { return Only(c.megabytesPerSecond); }},
    {"order",    "order",          "",  0, 0, 7, 0,  false, false, nullptr, [](const CellResult& c) { return std::string(c.cold ? "cold" : "hot"); }},
};
// clang-format on

using ChangeColumn = ColumnOf<ChangeRow>;

// The rows store changes as fractions, while the columns show "%" after the number: 0.034 becomes
// 3.4.
Estimate Percent(double fraction) {
    return Only(fraction * 100);
}

// Two significant digits instead of fixed decimals, because p can span many orders of magnitude:
// 0.00042 stays readable as it is, and 0.0000123 becomes 1.2e-05. That is why p is a word column
// and not a figure.
std::string PValue(const ChangeRow& r) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", r.p);
    return text;
}

// Passes on the verdict already stored in the row; nothing is decided here. Its column is the last
// one, left-aligned with width 0, so a text of any length fits without moving another column.
std::string VerdictOf(const ChangeRow& r) {
    return r.verdict;
}

// clang-format off
constexpr ChangeColumn kCompareColumns[] = {
    // heading  key       unit decimals data width interval-width interval counters
    {"old",     "old",    "",  1, 3, 9,  0,  false, false, [](const ChangeRow& r) { return Only(r.oldTicks); }},
    {"new",     "new",    "",  1, 3, 9,  0,  false, false, [](const ChangeRow& r) { return Only(r.newTicks); }},
    {"change",  "change", "%", 1, 3, 9,  0,  false, false, [](const ChangeRow& r) { return Percent(r.change.median); }},
    {"beyond",  "beyond", "%", 1, 3, 9,  20, true,  false, [](const ChangeRow& r) { return Estimate{r.beyond.median * 100, r.beyond.low * 100, r.beyond.high * 100}; }},
    {"p",       "p",      "",  0, 0, 10, 0,  false, false, nullptr, PValue},
    {"verdict", "verdict", "", 0, 0, 0,  0,  false, false, nullptr, VerdictOf, true},
};
// Here the interval belongs to the change itself, whereas the list above attaches it to the part
// beyond the machine's. All three values need the same factor of 100: 0.02 with bounds 0.01 and
// 0.035 is shown as "2.0%" and "[1.0, 3.5] %".
constexpr ChangeColumn kAbColumns[] = {
    {"old",     "old",    "",  1, 3, 9,  0,  false, false, [](const ChangeRow& r) { return Only(r.oldTicks); }},
    {"new",     "new",    "",  1, 3, 9,  0,  false, false, [](const ChangeRow& r) { return Only(r.newTicks); }},
    {"change",  "change", "%", 1, 3, 9,  20, true,  false, [](const ChangeRow& r) { return Estimate{r.change.median * 100, r.change.low * 100, r.change.high * 100}; }},
    {"p",       "p",      "",  0, 0, 10, 0,  false, false, nullptr, PValue},
    {"verdict", "verdict", "", 0, 0, 0,  0,  false, false, nullptr, VerdictOf, true},
};

// A simulated run's: counts per call, each named as simulated wherever it is shown.
constexpr Column kSimulatedColumns[] = {
    // heading      key                      unit decimals data width interval-width interval counters
    {"sim cycles",  "simulated_cycles",      "",  1, 3, 11, 0, false, false, [](const CellResult& c) { return Only(c.SimulatedCyclesPerCall()); }},
    {"sim instr",   "simulated_instructions", "", 1, 3, 10, 0, false, false, [](const CellResult& c) { return Only(c.SimulatedPerCall(c.simulated.instructions)); }},
    {"sim L1 miss", "simulated_l1_misses",   "",  2, 4, 12, 0, false, false, [](const CellResult& c) { return Only(c.SimulatedPerCall(c.simulated.l1Misses)); }},
    {"sim LL miss", "simulated_ll_misses",   "",  2, 4, 12, 0, false, false, [](const CellResult& c) { return Only(c.SimulatedPerCall(c.simulated.llMisses)); }},
    {"sim mispred", "simulated_mispredicts", "",  2, 4, 12, 0, false, false, [](const CellResult& c) { return Only(c.SimulatedPerCall(c.simulated.mispredicts)); }},
    {"sim ratio",   "simulated_ratio",       "",  3, 4, 10, 0, false, false, [](const CellResult& c) { return Only(c.ratio.median); }},
    {"order",       "order",                 "",  0, 0, 7,  0, false, false, nullptr, [](const CellResult& c) { return std::string(c.cold ? "cold" : "hot"); }},
};
// The changes are words because SignedPercent adds the plus sign and the unit itself, so the unit
// here stays empty. Three decimals let small differences between counts show: 0.0005 becomes
// "+0.050 %". No column has an interval, as each side is a single count.
constexpr ColumnOf<SimulatedChange> kSimulatedChangeColumns[] = {
    // heading        key                   unit decimals data width interval-width interval counters
    {"old sim cyc",   "old_simulated_cycles", "", 3, 3, 13, 0, false, false, [](const SimulatedChange& c) { return Only(c.oldCycles); }},
    {"new sim cyc",   "new_simulated_cycles", "", 3, 3, 13, 0, false, false, [](const SimulatedChange& c) { return Only(c.newCycles); }},
    {"change",        "change",             "",  0, 0, 10, 0, false, false, nullptr, [](const SimulatedChange& c) { return SignedPercent(c.change, 3); }},
    {"instr change",  "instructions_change", "", 0, 0, 14, 0, false, false, nullptr, [](const SimulatedChange& c) { return SignedPercent(c.instructionsChange, 3); }},
    {"verdict",       "verdict",            "",  0, 0, 0,  0, false, false, nullptr, [](const SimulatedChange& c) { return c.verdict; }, true},
};
// clang-format on

} // namespace

// A simulated run has its own list, since its figures are counts per call and not timed estimates.
// The lists are static constants, so a caller may keep the span for as long as it likes, as
// CsvReporter does between calls.
std::span<const Column> Columns(const Context& context) {
    if (context.simulated) return kSimulatedColumns;
    return kColumns;
}

std::span<const ColumnOf<ChangeRow>> CompareColumns() {
    return kCompareColumns;
}

std::span<const ColumnOf<ChangeRow>> AbColumns() {
    return kAbColumns;
}

std::span<const ColumnOf<SimulatedChange>> SimulatedChangeColumns() {
    return kSimulatedChangeColumns;
}

} // namespace lab
