// The lab's outputs, one reporter per format (one file each): a table for people, CSV, JSON in
// Google Benchmark's layout (so the tools that read its files read ours), the SVG charts, and
// one self-contained HTML page. A reporter is told the run's context, then each cell, then
// that the run is finished, and writes its format to the stream it was made with.
#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "columns.h"
#include "model.h"

namespace lab {

class Reporter {
  public:
    virtual ~Reporter() = default;
    virtual void ReportContext(const LabReport& report) = 0;
    virtual void ReportCell(const CellResult& cell) = 0;
    virtual void Finish(const LabReport& report) = 0;
};

// Context, every cell in order, finish.
void Render(Reporter& reporter, const LabReport& report);

using MakeReporter = std::unique_ptr<Reporter> (*)(std::ostream& out);

std::unique_ptr<Reporter> MakeTableReporter(std::ostream& out);
std::unique_ptr<Reporter> MakeCsvReporter(std::ostream& out);
std::unique_ptr<Reporter> MakeJsonReporter(std::ostream& out);
// Median core cycles per call with the 95 % interval as whiskers, one bar per cell.
std::unique_ptr<Reporter> MakeBarSvgReporter(std::ostream& out);
// Core cycles per call against length, one line per subject with its interval as a band;
// nothing when the run measured no lengths.
std::unique_ptr<Reporter> MakeScalingSvgReporter(std::ostream& out);
std::unique_ptr<Reporter> MakeHtmlReporter(std::ostream& out);

// What a reporter writes for the whole report.
std::string Rendered(MakeReporter make, const LabReport& report);

// The table of the changes of `compare` or `ab`: a heading, then a row per cell, in the columns
// given (CompareColumns(), AbColumns(), SimulatedChangeColumns()).
template <class Row>
void WriteChanges(std::ostream& out, std::span<const ColumnOf<Row>> columns,
                  const std::vector<Row>& rows) {
    out << TableHeading(columns, false) << "\n";
    for (const Row& r : rows) out << TableLine(columns, false, r.name, r) << "\n";
}

} // namespace lab
