// CSV for spreadsheets and scripts: a line per cell, every cell, every figure of the columns.
#include "columns.h"
#include "format.h"
#include "reporter.h"

namespace lab {

namespace {

// Writes each line as soon as its cell arrives and stores no cells. ReportContext must come first:
// it picks the columns and writes the heading that the later lines have to match field for field.
class CsvReporter final : public Reporter {
  public:
    explicit CsvReporter(std::ostream& out) : out_(out) {}

    void ReportContext(const LabReport& r) override {
        columns_ = Columns(r.context);
        out_ << "cell,subject,inputs,calls";
        for (const Column& col : columns_) {
            out_ << ',' << col.key;
            if (col.interval) out_ << ',' << col.key << "_low," << col.key << "_high";
        }
        out_ << "\n";
    }

    void ReportCell(const CellResult& c) override {
        out_ << CsvField(c.name) << ',' << CsvField(c.subject) << ',' << CsvField(c.inputs) << ','
             << c.calls;
        for (const Column& col : columns_) {
            // A word takes exactly one field and is written without quotes, so it must not contain
            // a comma.
            if (col.label) {
                out_ << ',' << col.label(c);
                continue;
            }
            const Estimate e = col.get(c);
            // A figure that was not measured comes out as "-", which keeps the later fields under
            // their headings.
            out_ << ',' << Fixed(e.median, col.dataDecimals);
            if (col.interval) {
                out_ << ',' << Fixed(e.low, col.dataDecimals) << ','
                     << Fixed(e.high, col.dataDecimals);
            }
        }
        out_ << "\n";
    }

    // Nothing is left to write, as the last cell already ended its line.
    void Finish(const LabReport&) override {}

  private:
    std::ostream& out_;
    std::span<const Column> columns_;
};

} // namespace

std::unique_ptr<Reporter> MakeCsvReporter(std::ostream& out) {
    return std::make_unique<CsvReporter>(out);
}

} // namespace lab
