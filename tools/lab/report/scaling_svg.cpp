// The cost against length: two panels, integers by digits and decimals by significant digits,
// a line per subject with its 95 % interval as a band. Nothing at all when the run measured no
// lengths.
#include <algorithm>
#include <map>
#include <vector>

#include "format.h"
#include "reporter.h"

namespace lab {

namespace {

constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf",
                                    "#393b79", "#637939", "#8c6d31", "#843c39", "#7b4173",
                                    "#3182bd", "#e6550d", "#31a354"};
constexpr std::size_t kColourCount = sizeof kColours / sizeof kColours[0];
// Lines are told apart by their dash as well as their colour: neighbours in the list differ in
// both.
constexpr const char* kDashes[] = {"none", "7 3", "2 3", "9 3 2 3"};
// With 18 colours and 4 dashes, taken by the same running index, the pairs repeat after 36
// subjects. Index 18 has the first colour again, but with dash 2 in place of dash 0. Changing the
// length of either list changes that limit.
constexpr std::size_t kDashCount = sizeof kDashes / sizeof kDashes[0];

struct Look {
    const char* colour;
    const char* dash;
};

// The longest texts the axes reach; the plan's lengths go no further.
constexpr int kAxisLength[] = {18, 40};

// Collects the points in ReportCell and draws in Finish, because a panel's scale needs its largest
// value before the first line can be placed. ReportContext must come first, since it decides which
// cycles ReportCell takes.
class ScalingSvgReporter final : public Reporter {
  public:
    explicit ScalingSvgReporter(std::ostream& out) : out_(out) {}

    void ReportContext(const LabReport& r) override { simulated_ = r.context.simulated; }

    void ReportCell(const CellResult& c) override {
        if (c.axis == LengthAxis::kNone) return;
        // Panel 0 holds the integers, panel 1 the other axis. Points are kept in the order
        // reported and are not sorted, so a subject's cells must come in order of length, or its
        // line would double back.
        panels_[c.axis == LengthAxis::kIntegerDigits ? 0 : 1][c.subject].push_back(
            {c.length, ChartedCycles(c, simulated_)});
        ours_[c.subject] = c.ours;
    }

    void Finish(const LabReport& r) override {
        // Leaves the stream empty, which the HTML page takes as the sign to drop the chart's
        // heading as well.
        if (panels_[0].empty() && panels_[1].empty()) return;
        const int panelWidth = 460, panelHeight = 300, left = 50, top = 64;
        std::ostream& s = out_;
        // Two panels, each with its left margin, and 200 more on the right for the legend: 2 *
        // (460 + 50) + 200 = 1220 wide.
        s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << 2 * (panelWidth + left) + 200
          << "\" height=\"" << panelHeight + top + 60
          << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
          << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
          << "<text x=\"10\" y=\"20\" font-size=\"14\">" << Escape(Title(r.context))
          << ": cost against length</text>\n"
          << "<text x=\"10\" y=\"38\" fill=\"#555\">" << ChartedWhat(simulated_)
          << (simulated_ ? " (" + CycleEstimateText() + "), counted once under " +
                               Escape(r.context.simulator)
                         : std::string(", band: 95 % interval"))
          << "; ours drawn thick</text>\n";
        // Shared by both panels and the legend, so a subject keeps one colour and dash throughout.
        std::map<std::string, Look> lookOf;
        for (int p = 0; p < 2; ++p) {
            const int x0 = left + p * (panelWidth + left);
            const int maxLength = kAxisLength[p];
            // Starting at 1 keeps the division in Y away from zero. A NaN bound leaves the value
            // as it is, because std::max returns its first argument when the comparison is false;
            // the order of the arguments matters.
            double largest = 1;
            for (const auto& [name, points] : panels_[p]) {
                for (const Point& pt : points) largest = std::max(largest, pt.cycles.high);
            }
            // Length 1 falls on the left edge and maxLength on the right: in the first panel, 18
            // gives 50 + 17 * 460 / 17 = 510. The 1.0 makes the division a floating-point one.
            auto X = [&](int length) { return x0 + (length - 1) * panelWidth / (maxLength - 1.0); };
            // SVG's y grows downwards, so the value is subtracted from the bottom edge: with a
            // largest of 200, 50 cycles lie at 364 - 75 = 289.
            auto Y = [&](double v) { return top + panelHeight - v / largest * panelHeight; };
            s << "<g><text x=\"" << x0 << "\" y=\"" << top - 4 << "\">"
              << (p == 0 ? "integers: digits" : "decimals: significant digits") << " (max "
              << Fixed(largest, 0) << (simulated_ ? " sim cycles" : " cycles") << ")</text>\n"
              << "<rect x=\"" << x0 << "\" y=\"" << top << "\" width=\"" << panelWidth
              << "\" height=\"" << panelHeight << "\" fill=\"none\" stroke=\"#ccc\"/>\n";
            // The panel's own scale of cycles, marked on its left.
            const double step = AxisStep(largest, 5);
            // The sum of many steps can end a hair above the largest value, and the small
            // tolerance keeps that top mark.
            for (double v = 0; v <= largest * (1 + 1e-9); v += step) {
                const std::string y = Fixed(Y(v), 1);
                s << "<line x1=\"" << x0 - 4 << "\" x2=\"" << x0 << "\" y1=\"" << y << "\" y2=\""
                  << y << "\" stroke=\"#555\"/><text x=\"" << x0 - 6 << "\" y=\"" << y
                  << "\" text-anchor=\"end\" dominant-baseline=\"middle\" fill=\"#555\">"
                  << Fixed(v, step < 1 ? 1 : 0) << "</text>\n";
            }
            for (const auto& [name, points] : panels_[p]) {
                if (!lookOf.count(name)) {
                    // The number of looks given so far, read before this subject is added. The map
                    // runs by name, so looks go out in name order within the first panel, then to
                    // subjects new in the second.
                    const std::size_t i = lookOf.size();
                    lookOf[name] = Look{kColours[i % kColourCount], kDashes[i % kDashCount]};
                }
                const char* colour = lookOf[name].colour;
                std::string band, line;
                // The upper bounds from left to right, then the lower ones back from right to
                // left, trace the outline of the band: for lengths 1 to 3, high 1, 2, 3, then low
                // 3, 2, 1. Both in one direction would make the polygon cross itself. In a
                // simulated run low equals high and the band has no height.
                for (const Point& pt : points) {
                    band += Fixed(X(pt.length), 1) + "," + Fixed(Y(pt.cycles.high), 1) + " ";
                }
                for (auto it = points.rbegin(); it != points.rend(); ++it) {
                    band += Fixed(X(it->length), 1) + "," + Fixed(Y(it->cycles.low), 1) + " ";
                }
                for (const Point& pt : points) {
                    line += Fixed(X(pt.length), 1) + "," + Fixed(Y(pt.cycles.median), 1) + " ";
                }
                // The band goes out before the line, as SVG paints later shapes on top.
                s << "<polygon points=\"" << band << "\" fill=\"" << colour
                  << "\" fill-opacity=\"0.2\" stroke=\"none\"/>\n"
                  << "<polyline points=\"" << line << "\" fill=\"none\" stroke=\"" << colour
                  << "\" stroke-dasharray=\"" << lookOf[name].dash << "\" stroke-width=\""
                  << (ours_[name] ? "2.5" : "1.2") << "\"><title>" << Escape(name)
                  << "</title></polyline>\n";
            }
            // Every length is labelled for integers and every third for decimals, where 1, 4, 7
            // and so on end exactly at 40.
            for (int length = 1; length <= maxLength; length += (p == 0 ? 1 : 3)) {
                s << "<text x=\"" << Fixed(X(length), 1) << "\" y=\"" << top + panelHeight + 14
                  << "\" text-anchor=\"middle\" fill=\"#555\">" << length << "</text>\n";
            }
            s << "<text x=\"" << x0 + panelWidth / 2 << "\" y=\"" << top + panelHeight + 30
              << "\" text-anchor=\"middle\" fill=\"#555\">"
              << (p == 0 ? "digits" : "significant digits") << "</text>\n</g>\n";
        }
        int legend = 0;
        // One row of 14 units per subject, in name order, from x = 1040, right of both panels.
        for (const auto& [name, look] : lookOf) {
            const int y = top + 14 * legend++;
            const int x = 2 * (panelWidth + left) + 20;
            s << "<line x1=\"" << x << "\" x2=\"" << x + 24 << "\" y1=\"" << y + 5 << "\" y2=\""
              << y + 5 << "\" stroke=\"" << look.colour << "\" stroke-dasharray=\"" << look.dash
              << "\" stroke-width=\"" << (ours_[name] ? "2.5" : "1.2") << "\"/><text x=\"" << x + 30
              << "\" y=\"" << y + 9 << "\">" << Escape(name) << "</text>\n";
        }
        s << "</svg>\n";
    }

  private:
    struct Point {
        int length;
        Estimate cycles;
    };
    std::ostream& out_;
    bool simulated_ = false;
    // Indexed as kAxisLength is: 0 for integers, 1 for decimals. The inner map goes from subject
    // to points.
    std::map<std::string, std::vector<Point>> panels_[2];
    // By subject, for the line width in the panels and the legend; the last cell reported for a
    // subject decides.
    std::map<std::string, bool> ours_;
};

} // namespace

std::unique_ptr<Reporter> MakeScalingSvgReporter(std::ostream& out) {
    return std::make_unique<ScalingSvgReporter>(out);
}

} // namespace lab
