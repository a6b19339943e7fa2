// A bar chart of median core cycles per call, the 95 % interval as whiskers (or of a simulated
// run's simulated cycles, counts with none). Readers and writers
// differ tenfold in cost: each group has its own scale, and its own axis under it says so.
#include <algorithm>
#include <vector>

#include "format.h"
#include "reporter.h"

namespace lab {

namespace {

// Collects the bars while the cells are reported and draws only in Finish, since the picture's
// height and each group's scale depend on every bar. ReportContext has to run before the first
// cell, because simulated_ decides which cycles a cell is charted by.
class BarSvgReporter final : public Reporter {
  public:
    explicit BarSvgReporter(std::ostream& out) : out_(out) {}

    void ReportContext(const LabReport& r) override { simulated_ = r.context.simulated; }

    void ReportCell(const CellResult& c) override {
        if (!ShownInTables(c)) return;
        Group& g = groups_[c.writes ? 1 : 0];
        g.cells.push_back({c.name, c.ours, ChartedCycles(c, simulated_)});
        // The scale has to reach the end of the upper whisker, not just the median, or the longest
        // whisker would run past the axis.
        g.largest = std::max(g.largest, g.cells.back().cycles.high);
    }

    void Finish(const LabReport& r) override {
        const int labelWidth = 260, barWidth = 440, rowHeight = 22, top = 50, axisHeight = 34;
        int rows = 0, axes = 0;
        for (const Group& g : groups_) {
            if (g.cells.empty()) continue;
            // The extra row holds the group's title. With 3 and 2 cells there are 4 + 3 = 7 rows
            // and 2 axes, so the height is 50 + 154 + 68 + 20 = 292.
            rows += static_cast<int>(g.cells.size()) + 1;
            ++axes;
        }
        const int height = top + rowHeight * rows + axisHeight * axes + 20;
        std::ostream& s = out_;
        s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << labelWidth + barWidth + 120
          << "\" height=\"" << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
          << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
          << "<text x=\"10\" y=\"20\" font-size=\"14\">" << Escape(Title(r.context)) << "</text>\n"
          << "<text x=\"10\" y=\"38\" fill=\"#555\">" << ChartedWhat(simulated_);
        if (simulated_) {
            s << " (" << CycleEstimateText() << "), counted once under "
              << Escape(r.context.simulator) << "; ours in blue; each group on its own scale";
        } else {
            s << ", whiskers: 95 % interval; ours in blue; each group on its own scale; "
              << Count(r.context.processes, "process", "processes") << ", "
              << Count(r.context.rounds, "round", "rounds");
        }
        s << "</text>\n";
        int y = top;
        for (const Group& g : groups_) {
            if (g.cells.empty()) continue;
            s << "<text x=\"10\" y=\"" << y + 15 << "\" font-weight=\"bold\">" << g.title
              << "</text>\n";
            y += rowHeight;
            // Pixels per cycle. A group whose largest upper end is 220 gets 440 / 220 = 2, so a
            // median of 100 is drawn 200 wide.
            const double scale = barWidth / g.largest;
            for (const Bar& c : g.cells) {
                // The bar is 14 high from y + 4, so the whisker at y + 11 runs through its middle.
                // The figure starts 6 past the whisker's upper end, which keeps the two from
                // overlapping. In a simulated run low, median and high are equal, so the whisker
                // has no length.
                s << "<text x=\"" << labelWidth - 6 << "\" y=\"" << y + 15
                  << "\" text-anchor=\"end\">" << Escape(c.name) << "</text>\n"
                  << "<rect x=\"" << labelWidth << "\" y=\"" << y + 4 << "\" width=\""
                  << Fixed(c.cycles.median * scale, 1) << "\" height=\"14\" fill=\""
                  << (c.ours ? "#2a6fb0" : "#a0a0a0") << "\"/>\n"
                  << "<line x1=\"" << Fixed(labelWidth + c.cycles.low * scale, 1) << "\" x2=\""
                  << Fixed(labelWidth + c.cycles.high * scale, 1) << "\" y1=\"" << y + 11
                  << "\" y2=\"" << y + 11 << "\" stroke=\"black\"/>\n"
                  << "<text x=\"" << Fixed(labelWidth + c.cycles.high * scale + 6, 1) << "\" y=\""
                  << y + 15 << "\">" << Fixed(c.cycles.median, 1) << "</text>\n";
                y += rowHeight;
            }
            // The group's axis: its own scale, marked and named.
            const double step = AxisStep(g.largest, 5);
            s << "<line x1=\"" << labelWidth << "\" x2=\"" << labelWidth + barWidth << "\" y1=\""
              << y + 4 << "\" y2=\"" << y + 4 << "\" stroke=\"#555\"/>\n";
            // Repeated adding of a fractional step can land a rounding error above the largest
            // value; the small allowance keeps that last mark. As largest is at least 1 and five
            // steps are asked for, the step is at least 0.2, and one decimal is enough for the
            // labels.
            for (double v = 0; v <= g.largest * (1 + 1e-9); v += step) {
                const std::string x = Fixed(labelWidth + v * scale, 1);
                s << "<line x1=\"" << x << "\" x2=\"" << x << "\" y1=\"" << y + 4 << "\" y2=\""
                  << y + 9 << "\" stroke=\"#555\"/><text x=\"" << x << "\" y=\"" << y + 21
                  << "\" text-anchor=\"middle\" fill=\"#555\">" << Fixed(v, step < 1 ? 1 : 0)
                  << "</text>\n";
            }
            s << "<text x=\"" << labelWidth + barWidth + 10 << "\" y=\"" << y + 21
              << "\" fill=\"#555\">" << (simulated_ ? "sim cycles" : "cycles")
              << " per call</text>\n";
            y += axisHeight;
        }
        s << "</svg>\n";
    }

  private:
    struct Bar {
        std::string name;
        bool ours;
        Estimate cycles;
    };
    struct Group {
        const char* title;
        std::vector<Bar> cells;
        // Starting at 1 keeps the division for the scale away from zero when all bars of a group
        // are zero.
        double largest = 1;
    };
    std::ostream& out_;
    bool simulated_ = false;
    // ReportCell picks the group by index, 0 for reading and 1 for writing, so the order of these
    // two entries matters.
    Group groups_[2] = {{"reading text", {}}, {"writing numbers", {}}};
};

} // namespace

// The reporter keeps a reference to the stream, so the stream must outlive it.
std::unique_ptr<Reporter> MakeBarSvgReporter(std::ostream& out) {
    return std::make_unique<BarSvgReporter>(out);
}

} // namespace lab
