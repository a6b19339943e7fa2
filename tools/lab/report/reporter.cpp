/*
 * Takes any reporter through a report in the order it relies on, writing to the reporter's own
 * stream or into a returned string.
 */
#include "reporter.h"

#include <sstream>

namespace lab {

void Render(Reporter& reporter, const LabReport& report) {
    reporter.ReportContext(report);
    for (const CellResult& cell : report.cells) reporter.ReportCell(cell);
    reporter.Finish(report);
}

std::string Rendered(MakeReporter make, const LabReport& report) {
    std::ostringstream out;
    const std::unique_ptr<Reporter> reporter = make(out);
    Render(*reporter, report);
    return out.str();
}

} // namespace lab
