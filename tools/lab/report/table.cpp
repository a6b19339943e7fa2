// The table a person reads on a terminal: the run in two lines, a row per cell, then what went
// wrong and what a careful reader must know.
#include "columns.h"
#include "format.h"
#include "reporter.h"

namespace lab {

namespace {

// ReportContext has to come first: it sets the columns and the counters flag by which ReportCell
// lays out its rows. Rows go out as they arrive, and Finish adds the failures, skipped cells and
// warnings below them.
class TableReporter final : public Reporter {
  public:
    explicit TableReporter(std::ostream& out) : out_(out) {}

    void ReportContext(const LabReport& r) override {
        const Context& c = r.context;
        counters_ = c.counters;
        columns_ = Columns(c);
        out_ << Title(c) << "\n";
        if (c.simulated) {
            out_ << "inputs: " << c.inputs << "; " << SimulatedLine(c) << "\n"
                 << EstimateLine(c) << "\n";
        } else {
            ReportTimedContext(c);
        }
        out_ << "\n" << TableHeading(columns_, counters_) << "\n";
    }

    void ReportTimedContext(const Context& c) {
        // tscHz is in hertz, so 2,995,200,000 prints as 2995 MHz.
        out_ << "inputs: " << c.inputs << "; " << Count(c.processes, "process", "processes") << ", "
             << Count(c.rounds, "round", "rounds") << ", seed " << c.seed << "; "
             << Fixed(c.ticksPerCycle, 3) << " ticks per core cycle; TSC "
             << Fixed(c.tscHz / 1e6, 0) << " MHz";
        // MeasureTickStep gives exactly 1 for a counter that moves by single ticks and at least 4
        // for one that moves in steps, so 1.5 parts the two.
        if (c.tickStep > 1.5) {
            out_ << ", reading in steps of " << Fixed(c.tickStep, 1)
                 << " ticks (every interval includes a step)";
        }
        out_ << "\n";
        if (!c.counters) {
            out_ << "core counters: none (" << c.countersWhy
                 << "); cycles are estimated from the clock probe\n";
        }
        // With no ratios to tell, nothing is written, not even a blank line.
        if (!RatiosLine(c).empty()) out_ << RatiosLine(c) << "\n";
    }

    void ReportCell(const CellResult& cell) override {
        if (ShownInTables(cell)) out_ << TableLine(columns_, counters_, cell.name, cell) << "\n";
    }

    void Finish(const LabReport& r) override {
        for (const WrongAnswer& f : r.failures) {
            out_ << "WRONG " << f.cell << " on \"" << f.input << "\": " << f.why
                 << " (not timed)\n";
        }
        for (const std::string& s : r.skipped)
            out_ << "n/a   " << s << ": not every input is its kind\n";
        for (const std::string& w : r.warnings) out_ << "warning: " << w << "\n";
    }

  private:
    // Held by reference: the stream must outlive the reporter.
    std::ostream& out_;
    bool counters_ = false;
    // A span owns nothing, so the columns it views must stay alive until the last row; it is empty
    // until ReportContext runs.
    std::span<const Column> columns_;
};

} // namespace

std::unique_ptr<Reporter> MakeTableReporter(std::ostream& out) {
    return std::make_unique<TableReporter>(out);
}

} // namespace lab
