// One self-contained HTML page: the run, the warnings, the table, both charts, and the figures
// as JSON for whoever reads the page with a script. It fetches nothing from a network.
#include "columns.h"
#include "format.h"
#include "reporter.h"

namespace lab {

namespace {

// The columns and the counter flag that ReportContext stores are read again for every row, so the
// context must be reported before any cell. ReportContext leaves the table body open, ReportCell
// adds rows to it, and Finish closes it before anything else is written.
class HtmlReporter final : public Reporter {
  public:
    explicit HtmlReporter(std::ostream& out) : out_(out) {}

    void ReportContext(const LabReport& r) override {
        const Context& c = r.context;
        counters_ = c.counters;
        columns_ = Columns(c);
        std::ostream& s = out_;
        s << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>"
          << Escape(Title(c)) << "</title>\n"
          << "<style>body{font-family:sans-serif;margin:2em;max-width:1200px}"
             "table{border-collapse:collapse}td,th{padding:2px 8px;text-align:right}"
             "td:first-child,th:first-child{text-align:left}tr:nth-child(even){background:#f4f4f4}"
             ".warning{color:#a33}</style></head><body>\n"
          << "<h1>" << Escape(Title(c)) << "</h1>\n<p id=\"machine\">" << Escape(c.hostName)
          << ": ";
        if (c.simulated) {
            s << c.numCpus << " CPUs. Inputs: " << Escape(c.inputs) << "; "
              << Escape(SimulatedLine(c)) << ". " << Escape(EstimateLine(c)) << ".";
        } else {
            ReportTimedMachine(c);
        }
        s << "</p>\n<ul id=\"warnings\">\n";
        for (const std::string& w : r.warnings)
            s << "<li class=\"warning\">" << Escape(w) << "</li>\n";
        s << "</ul>\n<table id=\"results\"><thead><tr><th>cell</th>";
        for (const Column& col : columns_) {
            // ReportCell makes the same test. The two must agree, or the figures of a row would
            // stand under the wrong headings.
            if (col.counters && !counters_) continue;
            s << "<th>" << Escape(col.heading) << "</th>";
            // A column with an interval width takes two HTML columns, so ReportCell writes a
            // second field on the same condition.
            if (col.intervalWidth) s << "<th>" << Escape(col.heading) << ": 95 % interval</th>";
        }
        s << "</tr></thead><tbody>\n";
    }

    void ReportTimedMachine(const Context& c) {
        std::ostream& s = out_;
        // The last sentence is RatiosLine with its first letter replaced by a capital: "ratios:
        // ..." goes out as " Ratios: ...". The test for an empty line comes first because
        // substr(1) throws on an empty string.
        s << c.numCpus << " CPUs, TSC " << Fixed(c.tscHz / 1e6, 0) << " MHz, "
          << Fixed(c.ticksPerCycle, 3) << " ticks per core cycle; "
          << (c.hypervisor ? "virtual machine" : "bare metal")
          << "; invariant TSC: " << (c.invariantTsc ? "yes" : "no")
          << ". Inputs: " << Escape(c.inputs) << "; " << Count(c.processes, "process", "processes")
          << ", " << Count(c.rounds, "round", "rounds") << ", seed " << c.seed
          << ". Core counters: "
          << (c.counters ? "hardware" : Escape("none (" + c.countersWhy + "), estimated")) << "."
          << (RatiosLine(c).empty() ? "" : " R" + Escape(RatiosLine(c).substr(1)) + ".");
    }

    void ReportCell(const CellResult& cell) override {
        // Cells of the cost against length get no row here. They still reach the page through the
        // scaling chart and the JSON that Finish embeds.
        if (!ShownInTables(cell)) return;
        out_ << "<tr data-cell=\"" << Escape(cell.name) << "\"><td>" << Escape(cell.name)
             << "</td>";
        for (const Column& col : columns_) {
            if (col.counters && !counters_) continue;
            // A label column gives finished text instead of an Estimate, so its getter is not
            // called.
            if (col.label) {
                out_ << "<td>" << col.label(cell) << "</td>";
                continue;
            }
            const Estimate e = col.get(cell);
            // The unit is tested by its first character: an empty string means no unit, and the
            // pointer itself must not be null.
            out_ << "<td>" << Fixed(e.median, col.decimals)
                 << (*col.unit ? std::string(" ") + col.unit : "") << "</td>";
            if (col.intervalWidth) out_ << "<td>" << IntervalText(e, col.decimals) << "</td>";
        }
        out_ << "</tr>\n";
    }

    void Finish(const LabReport& r) override {
        std::ostream& s = out_;
        s << "</tbody></table>\n<p id=\"summary\"></p>\n<h2>"
          << (r.context.simulated ? "Simulated cycles per call" : "Cycles per call") << "</h2>\n"
          << Rendered(MakeBarSvgReporter, r);
        // The chart is rendered before its heading is written, because an empty result means that
        // the run measured no lengths and the heading must be left out too.
        const std::string scaling = Rendered(MakeScalingSvgReporter, r);
        if (!scaling.empty()) s << "<h2>Cost against length</h2>\n" << scaling;
        std::string data = Rendered(MakeJsonReporter, r);
        // A "</script>" inside a JSON string would end the script element early. JSON allows "\/"
        // for "/", so "</b>" becomes "<\/b>" and parses back to the same text. Each replacement
        // removes one match, so the loop ends.
        for (std::size_t at; (at = data.find("</")) != std::string::npos;)
            data.replace(at, 2, "<\\/");
        // The script fills the empty summary paragraph, so it has to follow both that paragraph
        // and the data element. It counts aggregate entries, one per cell, which includes the
        // length cells that have no table row.
        s << "<script type=\"application/json\" id=\"data\">" << data << "</script>\n"
          << "<script>\n"
             "const data = JSON.parse(document.getElementById('data').textContent);\n"
             "const aggregates = data.benchmarks.filter(b => b.run_type === 'aggregate');\n"
             "document.getElementById('summary').textContent = aggregates.length + ' cells, ' +\n"
             "  data.context.rounds + ' rounds, ' + data.context.warnings.length + ' warnings';\n"
             "</script>\n</body></html>\n";
    }

  private:
    std::ostream& out_;
    bool counters_ = false;
    // A view that owns nothing: what Columns refers to must stay alive until the last row is
    // written.
    std::span<const Column> columns_;
};

} // namespace

std::unique_ptr<Reporter> MakeHtmlReporter(std::ostream& out) {
    return std::make_unique<HtmlReporter>(out);
}

} // namespace lab
