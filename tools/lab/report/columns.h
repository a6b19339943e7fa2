// The figures of a row, once per kind of table: the table, the page, the CSV and the JSON all
// read Columns() for a run's cells (a timed run's, or a simulated run's); `compare` and `ab`
// read theirs for the change of each cell, timed or simulated. Every table of the lab is laid out
// by TableHeading and TableLine from such a list.
#pragma once

#include <span>
#include <string>

#include "format.h"
#include "model.h"

namespace lab {

template <class Row>
struct ColumnOf {
    const char* heading; // the table's and the page's
    const char* key;     // the CSV's and the JSON's; an interval adds key_low and key_high
    const char* unit;    // after the shown value ("%"), or ""
    int decimals;        // shown
    int dataDecimals;    // in the CSV
    int width;           // the table's column
    int intervalWidth;   // the table's interval column; 0: the interval is data only
    bool interval;       // low and high are figures too
    bool counters;       // from the core's counters: shown only when the run could read them
    Estimate (*get)(const Row& row);                // a single figure has NaN low and high
    std::string (*label)(const Row& row) = nullptr; // a word instead of a figure
    bool left = false;                              // a label after two spaces, not right-aligned
};

using Column = ColumnOf<CellResult>;
// The columns of a timed run, or of a simulated one (its counts per call).
std::span<const Column> Columns(const Context& context);

// `compare`: the old and new ticks, the change, the change beyond the machine's with its
// interval, the U test's p and the verdict. `ab`: the same without the machine's share, which
// the pairs' turns leave out.
std::span<const ColumnOf<ChangeRow>> CompareColumns();
std::span<const ColumnOf<ChangeRow>> AbColumns();
// `ab --simulate` and `compare` of simulated runs: each side's simulated cycles, their change and
// that of the instructions, the verdict.
std::span<const ColumnOf<SimulatedChange>> SimulatedChangeColumns();

// The width of the name column of every table.
inline constexpr std::size_t kNameWidth = 32;

// The heading line of a table of `columns` (without the counters' columns unless `counters`).
template <class Row>
std::string TableHeading(std::span<const ColumnOf<Row>> columns, bool counters) {
    std::string line = Pad("cell", kNameWidth);
    for (const ColumnOf<Row>& col : columns) {
        if (col.counters && !counters) continue;
        line += col.left ? "  " + Pad(col.heading, static_cast<std::size_t>(col.width))
                         : PadLeft(col.heading, static_cast<std::size_t>(col.width));
        if (col.intervalWidth)
            line += PadLeft("95 % interval", static_cast<std::size_t>(col.intervalWidth));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// One row of that table under `name`.
template <class Row>
std::string TableLine(std::span<const ColumnOf<Row>> columns, bool counters,
                      const std::string& name, const Row& row) {
    std::string line = Pad(name, kNameWidth);
    for (const ColumnOf<Row>& col : columns) {
        if (col.counters && !counters) continue;
        const auto width = static_cast<std::size_t>(col.width);
        if (col.label) {
            line += col.left ? "  " + Pad(col.label(row), width) : PadLeft(col.label(row), width);
            continue;
        }
        const Estimate e = col.get(row);
        line += PadLeft(Fixed(e.median, col.decimals) + col.unit, width);
        if (col.intervalWidth) {
            const std::string unit = *col.unit ? std::string(" ") + col.unit : "";
            line += PadLeft(IntervalText(e, col.decimals) + unit,
                            static_cast<std::size_t>(col.intervalWidth));
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

} // namespace lab
