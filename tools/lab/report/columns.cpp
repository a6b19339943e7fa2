#include "columns.h"

#include <cmath>
#include <iterator>

namespace lab {

namespace {

Estimate Only(double value) {
    return Estimate{value, NAN, NAN};
}

template <StatisticId Id>
Estimate StatisticOf(const CellResult& c) {
    return Only(c.Statistic(Id));
}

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
    {"order",    "order",          "",  0, 0, 7, 0,  false, false, nullptr, [](const CellResult& c) { return c.cold ? "cold" : "hot"; }},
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
    {"order",       "order",                 "",  0, 0, 7,  0, false, false, nullptr, [](const CellResult& c) { return c.cold ? "cold" : "hot"; }},
};
// clang-format on

} // namespace

std::span<const Column> Columns(const Context& context) {
    if (context.simulated) return kSimulatedColumns;
    return kColumns;
}

} // namespace lab
