// The small pieces every report is laid out with.
#pragma once

#include <string>

#include "model.h"

namespace lab {

// `v` with `decimals` decimals; "-" for no figure (NaN).
std::string Fixed(double v, int decimals);
// A change (a fraction) as a signed percentage: "+0.974 %", "-12.500 %", "0.000 %"; "-" for NaN.
std::string SignedPercent(double change, int decimals);
std::string Pad(const std::string& s, std::size_t width);
std::string PadLeft(const std::string& s, std::size_t width);
// "[low, high]".
std::string IntervalText(const Estimate& e, int decimals);
// For HTML and SVG text and attributes.
std::string Escape(const std::string& s);
// A CSV field: quoted, with its quotes doubled.
std::string CsvField(const std::string& s);
// A step for an axis up to `largest` with at most about `ticks` marks: 1, 2 or 5 times a power
// of ten.
double AxisStep(double largest, int ticks);

// "10", "0.5": a number as a user would type it (%g).
std::string Number(double v);
// "23", "1.1", "0.17": a figure good to about a tenth (two significant digits).
std::string About(double v);

// "1 process", "10 processes"; "1 round", "94 rounds".
std::string Count(long long n, const char* one, const char* many);

// "valbench-lab on CPU, DATE".
std::string Title(const Context& context);
// What a simulated run is, as the table and the page say it: "simulated: each cell's block
// counted once under callgrind-3.19.0, ...".
std::string SimulatedLine(const Context& context);
// The caches it modelled and the cycle estimate: "simulated caches: ...; sim cycles = ...".
std::string EstimateLine(const Context& context);
// What a chart draws of a cell: its median core cycles per call with their interval, or in a
// simulated run its simulated cycles per call, counts with no interval (low = high = median).
Estimate ChartedCycles(const CellResult& cell, bool simulated);
// The charts' words for it: "median core cycles per call" or "simulated cycles per call".
std::string ChartedWhat(bool simulated);
// How the ratios were taken, as the table and the page say it: "ratios: to the baseline
// measured beside each cell, ...", "" for a run without such pairs.
std::string RatiosLine(const Context& context);

} // namespace lab
