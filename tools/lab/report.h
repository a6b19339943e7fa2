// The lab's outputs: a table for people, CSV, JSON in Google Benchmark's layout (so the tools
// that read its files read ours), SVG charts, one self-contained HTML page, and the comparison
// of two saved runs.
#pragma once

#include <ostream>
#include <string>

#include "summary.h"

namespace lab {
using namespace ::valbench;

void PrintTable(std::ostream& out, const LabReport& report);
void PrintCsv(std::ostream& out, const LabReport& report);
std::string ToJson(const LabReport& report);
// Median core cycles per call with the 95 % interval as whiskers, one bar per cell.
std::string ToBarSvg(const LabReport& report);
// Core cycles per call against length, one line per subject with its interval as a band; empty
// when the run measured no lengths.
std::string ToScalingSvg(const LabReport& report);
std::string ToHtml(const LabReport& report);

// `valbench-lab compare OLD.json NEW.json`: per cell the change, its interval and a verdict
// from the Mann-Whitney U test. Returns the process exit code (2 when a file cannot be read).
int CompareRuns(std::ostream& out, std::ostream& err, const std::string& oldJson,
                const std::string& newJson);

inline constexpr double kComparePValue = 0.01;
inline constexpr double kCompareSmallestChange = 0.01;

} // namespace lab
