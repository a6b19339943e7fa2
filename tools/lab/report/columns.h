// The figures of a cell, once: the table, the page, the CSV and the JSON all read this list
// (a timed run's, or a simulated run's).
#pragma once

#include <span>

#include "model.h"

namespace lab {

struct Column {
    const char* heading; // the table's and the page's
    const char* key;     // the CSV's and the JSON's; an interval adds key_low and key_high
    const char* unit;    // after the shown value ("%"), or ""
    int decimals;        // shown
    int dataDecimals;    // in the CSV
    int width;           // the table's column
    int intervalWidth;   // the table's interval column; 0: the interval is data only
    bool interval;       // low and high are figures too
    bool counters;       // from the core's counters: shown only when the run could read them
    Estimate (*get)(const CellResult& cell);                // a single figure has NaN low and high
    const char* (*label)(const CellResult& cell) = nullptr; // a word instead of a figure
};

// The columns of a timed run, or of a simulated one (its counts per call).
std::span<const Column> Columns(const Context& context);

} // namespace lab
