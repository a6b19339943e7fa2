#include "columns.h"

#include <cmath>
#include <iterator>

namespace lab {

namespace {

Estimate Only(double value) {
    return Estimate{value, NAN, NAN};
}

template <const char* Key>
Estimate StatisticOf(const CellResult& c) {
    return Only(c.Statistic(Key));
}

constexpr char kWithin[] = "within_percent";
constexpr char kBetween[] = "between_percent";

// clang-format off
constexpr Column kColumns[] = {
    // heading   key               unit decimals data width interval-width interval counters
    {"ticks",    "ticks",          "",  1, 3, 9, 18, true,  false, [](const CellResult& c) { return c.ticks; }},
    {"cycles",   "cycles",         "",  1, 3, 9, 0,  true,  false, [](const CellResult& c) { return c.cycles; }},
    {"within",   kWithin,          "%", 1, 3, 8, 0,  false, false, StatisticOf<kWithin>},
    {"between",  kBetween,         "%", 1, 3, 9, 0,  false, false, StatisticOf<kBetween>},
    {"ratio",    "ratio",          "",  3, 4, 9, 19, true,  false, [](const CellResult& c) { return c.ratio; }},
    {"hw cyc",   "counter_cycles", "",  1, 3, 9, 0,  false, true,  [](const CellResult& c) { return Only(c.counterCycles); }},
    {"instr",    "instructions",   "",  1, 3, 9, 0,  false, true,  [](const CellResult& c) { return Only(c.instructions); }},
    {"MB/s",     "megabytes_per_second", "", 0, 1, 8, 0, false, false, [](const CellResult& c) { return Only(c.megabytesPerSecond); }},
    {"order",    "order",          "",  0, 0, 7, 0,  false, false, nullptr, [](const CellResult& c) { return c.cold ? "cold" : "hot"; }},
};
// clang-format on

} // namespace

std::span<const Column> Columns() {
    return kColumns;
}

} // namespace lab
