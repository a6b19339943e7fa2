/*
 * Turns one finished LabReport into a text table, CSV, JSON, two SVG charts or an HTML page, and
 * compares two saved JSON reports. The writers take the report as const and share the small
 * formatting helpers at the top. ToHtml builds on the others: it embeds both charts and the output
 * of ToJson. CompareRuns works from files instead: ReadSavedRun picks the per-round ticks back out
 * of the JSON by key, so the keys ToJson writes and those read there must stay the same.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

using namespace valbench;

namespace lab {

#ifndef VALBENCH_VERSION
// A build that passes no version still compiles, and its JSON then carries this word.
#define VALBENCH_VERSION "unknown"
#endif

namespace {

// NaN and infinities come out as "-", so a figure that could not be computed still fills its
// column. The buffer holds 31 characters and snprintf cuts off what is longer.
std::string Fixed(double v, int decimals) {
    if (!std::isfinite(v)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// A string already at or over the width is returned whole, not cut: a long cell name pushes its
// row to the right but stays readable. The test also keeps width - s.size(), which is unsigned,
// from wrapping round.
std::string Pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string PadLeft(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Works one character at a time, so the ampersands it adds are not escaped again: a<b&c gives
// a&lt;b&amp;c. The single quote passes through unchanged, so attributes that take escaped text
// must be delimited by double quotes.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A CSV field: quoted, with its quotes doubled.
std::string CsvField(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // The extra quote goes in before the one being copied: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string IntervalText(const Estimate& e, int decimals) {
    return "[" + Fixed(e.low, decimals) + ", " + Fixed(e.high, decimals) + "]";
}

// JSON has no way to write NaN or infinity, so such values become null and a reader can tell "not
// known" from zero.
nlohmann::json Number(double v) {
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

// Ticks over ticks per second give seconds, then times 1e9: 300 ticks at 3 GHz are 100 ns. Without
// a measured rate the result is NAN, which Number turns into null.
double Nanoseconds(double ticks, const Context& c) {
    return c.tscHz > 0 ? ticks / c.tscHz * 1e9 : NAN;
}

// Decides which output a cell goes to: PrintTable, ToBarSvg and the HTML table skip these cells,
// ToScalingSvg draws nothing else, and the CSV and JSON hold both kinds.
bool IsScalingCell(const CellResult& r) {
    return IsLengthSet(r.set);
}

// Ten characters are the length of a YYYY-MM-DD day, so a time of day behind it is dropped.
std::string Title(const LabReport& r) {
    return "valbench-lab on " + r.context.cpuModel + ", " + r.context.date.substr(0, 10);
}

} // namespace

void PrintTable(std::ostream& out, const LabReport& r) {
    const Context& c = r.context;
    out << Title(r) << "\n"
        << "inputs: " << c.inputs << "; " << c.processes << " processes, " << c.rounds
        << " rounds (figures from the " << c.quietRounds << " quiet ones), seed " << c.seed << "; "
        << Fixed(c.ticksPerCycle, 3) << " ticks per core cycle; TSC " << Fixed(c.tscHz / 1e6, 0)
        << " MHz";
    // A counter that advances one tick at a time gets no remark; one that moves in steps of 2 or
    // more does, because the step then widens the intervals.
    if (c.tickStep > 1.5) {
        out << ", reading in steps of " << Fixed(c.tickStep, 1)
            << " ticks (every interval includes a step)";
    }
    out << "\n";
    if (!c.counters) {
        out << "core counters: none (" << c.countersWhy
            << "); cycles are estimated from the clock probe\n";
    }
    // These widths are repeated in the row loop below. A column changed in one place must be
    // changed in the other, or the headings no longer stand over their figures.
    out << "\n"
        << Pad("cell", 32) << PadLeft("ticks", 9) << PadLeft("95 % interval", 18)
        << PadLeft("cycles", 9) << PadLeft("within", 8) << PadLeft("between", 9)
        << PadLeft("ratio", 9) << PadLeft("95 % interval", 19);
    // The two counter columns appear in the heading and in the rows under the same condition, so
    // they come and go together.
    if (c.counters) out << PadLeft("hw cyc", 9) << PadLeft("instr", 9);
    out << "\n";
    for (const CellResult& cell : r.cells) {
        if (IsScalingCell(cell)) continue;
        out << Pad(cell.name, 32) << PadLeft(Fixed(cell.ticks.median, 1), 9)
            << PadLeft(IntervalText(cell.ticks, 1), 18) << PadLeft(Fixed(cell.cycles.median, 1), 9)
            << PadLeft(Fixed(cell.spread.withinPercent, 1) + "%", 8)
            << PadLeft(Fixed(cell.spread.betweenPercent, 1) + "%", 9)
            << PadLeft(Fixed(cell.ratio.median, 3), 9) << PadLeft(IntervalText(cell.ratio, 3), 19);
        if (c.counters) {
            out << PadLeft(Fixed(cell.counterCycles, 1), 9)
                << PadLeft(Fixed(cell.instructions, 1), 9);
        }
        out << "\n";
    }
    // Failures, skipped subjects and warnings follow the table, so what is missing from the rows
    // is explained right below them.
    for (const Failure& f : r.failures) {
        out << "WRONG " << f.subject << " on \"" << f.input << "\": " << f.why << " (not timed)\n";
    }
    for (const std::string& s : r.skipped)
        out << "n/a   " << s << ": not every input is its kind\n";
    for (const std::string& w : r.warnings) out << "warning: " << w << "\n";
}

// Writes all cells, scaling ones included, in 17 columns whose order must match the heading line.
// Names go through CsvField, since they may hold commas or quotes; numbers are bare, with "-" for
// one that is not finite.
void PrintCsv(std::ostream& out, const LabReport& r) {
    out << "cell,subject,inputs,calls,ticks,ticks_low,ticks_high,cycles,cycles_low,cycles_high,"
           "within_percent,between_percent,ratio,ratio_low,ratio_high,counter_cycles,"
           "instructions\n";
    for (const CellResult& c : r.cells) {
        out << CsvField(c.name) << ',' << CsvField(c.subject) << ',' << CsvField(c.set) << ','
            << c.calls << ',' << Fixed(c.ticks.median, 3) << ',' << Fixed(c.ticks.low, 3) << ','
            << Fixed(c.ticks.high, 3) << ',' << Fixed(c.cycles.median, 3) << ','
            << Fixed(c.cycles.low, 3) << ',' << Fixed(c.cycles.high, 3) << ','
            << Fixed(c.spread.withinPercent, 3) << ',' << Fixed(c.spread.betweenPercent, 3) << ','
            << Fixed(c.ratio.median, 4) << ',' << Fixed(c.ratio.low, 4) << ','
            << Fixed(c.ratio.high, 4) << ',' << Fixed(c.counterCycles, 3) << ','
            << Fixed(c.instructions, 3) << "\n";
    }
}

// Follows the shape of Google Benchmark's JSON, a context object and a benchmarks array, with the
// lab's own keys added. ReadSavedRun depends on cpu, mhz_per_cpu, run_type, run_name, quiet and
// ticks; renaming one here cuts CompareRuns off from new files.
std::string ToJson(const LabReport& r) {
    const Context& c = r.context;
    nlohmann::json j;
    nlohmann::json caches = nlohmann::json::array();
    for (const CacheInfo& cache : c.caches) {
        caches.push_back({{"type", cache.type},
                          {"level", cache.level},
                          {"size", cache.size},
                          {"num_sharing", cache.numSharing}});
    }
    // The rate is rounded to whole MHz: 2999.6 and 3000.4 are both saved as 3000. CompareRuns
    // compares this number exactly, so the rounding keeps tiny differences in calibration from
    // raising its warning.
    j["context"] = {{"date", c.date},
                    {"host_name", c.hostName},
                    {"executable", "valbench-lab"},
                    {"num_cpus", c.numCpus},
                    {"mhz_per_cpu", static_cast<long long>(std::llround(c.tscHz / 1e6))},
                    {"cpu_scaling_enabled", c.cpuScalingEnabled},
                    {"caches", caches},
                    {"library_build_type", "release"},
                    {"json_schema_version", 1},
                    {"valbench_version", VALBENCH_VERSION},
                    {"cpu", c.cpuModel},
                    {"hypervisor", c.hypervisor},
                    {"invariant_tsc", c.invariantTsc},
                    {"inputs", c.inputs},
                    {"seed", c.seed},
                    {"processes", c.processes},
                    {"rounds", c.rounds},
                    {"quiet_rounds", c.quietRounds},
                    {"ticks_per_cycle", c.ticksPerCycle},
                    {"tick_step", c.tickStep},
                    {"clock_moved_rounds", c.movedRounds},
                    {"counters", c.counters ? "hardware" : "estimate"},
                    {"counters_why", c.countersWhy},
                    {"ticks", "time-stamp counter ticks per call; real_time is ticks over the "
                              "measured TSC rate"},
                    {"warnings", r.warnings}};
    nlohmann::json benchmarks = nlohmann::json::array();
    for (const CellResult& cell : r.cells) {
        // One entry per round, as Google Benchmark writes repetitions, then the aggregate.
        // Every round is there; "quiet" marks those the figures come from.
        int index = 0;
        for (const CellResult::RoundValue& round : cell.rounds) {
            // The index counts all rounds, quiet or not, so it gives a round's place in the run.
            // There is one tick figure per round, so cpu_time repeats real_time. The raw ticks are
            // what CompareRuns reads back.
            benchmarks.push_back({{"name", cell.name},
                                  {"run_name", cell.name},
                                  {"run_type", "iteration"},
                                  {"repetitions", c.rounds},
                                  {"repetition_index", index++},
                                  {"threads", 1},
                                  {"iterations", cell.calls},
                                  {"real_time", Number(Nanoseconds(round.ticks, c))},
                                  {"cpu_time", Number(Nanoseconds(round.ticks, c))},
                                  {"time_unit", "ns"},
                                  {"ticks", round.ticks},
                                  {"cycles", round.cycles},
                                  {"worker", round.worker},
                                  {"quiet", round.quiet}});
        }
        // The name gains a suffix while run_name stays that of the rounds, which ties the entries
        // together. Repetitions counts the quiet rounds here, not all of them, because the median
        // comes from those. The run_type keeps ReadSavedRun from taking the median for one more
        // round.
        nlohmann::json aggregate = {{"name", cell.name + "_median"},
                                    {"run_name", cell.name},
                                    {"run_type", "aggregate"},
                                    {"aggregate_name", "median"},
                                    {"repetitions", c.quietRounds},
                                    {"threads", 1},
                                    {"iterations", cell.calls},
                                    {"real_time", Number(Nanoseconds(cell.ticks.median, c))},
                                    {"cpu_time", Number(Nanoseconds(cell.ticks.median, c))},
                                    {"time_unit", "ns"},
                                    {"subject", cell.subject},
                                    {"inputs", cell.set},
                                    {"family", FamilyName(cell.family)},
                                    {"ticks", cell.ticks.median},
                                    {"ticks_low", cell.ticks.low},
                                    {"ticks_high", cell.ticks.high},
                                    {"cycles", cell.cycles.median},
                                    {"cycles_low", cell.cycles.low},
                                    {"cycles_high", cell.cycles.high},
                                    {"interval", {cell.ticks.low, cell.ticks.high}},
                                    {"within_percent", cell.spread.withinPercent},
                                    {"between_percent", cell.spread.betweenPercent},
                                    {"ratio", Number(cell.ratio.median)},
                                    {"ratio_low", Number(cell.ratio.low)},
                                    {"ratio_high", Number(cell.ratio.high)},
                                    {"baseline", cell.baseline},
                                    {"counter_cycles", Number(cell.counterCycles)},
                                    {"instructions", Number(cell.instructions)}};
        benchmarks.push_back(aggregate);
    }
    j["benchmarks"] = benchmarks;
    nlohmann::json failures = nlohmann::json::array();
    for (const Failure& f : r.failures) {
        failures.push_back({{"cell", f.subject}, {"input", f.input}, {"why", f.why}});
    }
    j["failures"] = failures;
    j["skipped"] = r.skipped;
    return j.dump(2) + "\n";
}

std::string ToBarSvg(const LabReport& r) {
    // Readers and writers differ tenfold in cost: each group on its own scale.
    struct Group {
        // The maximum starts at 1, not 0, so the scale below never divides by zero, even if the
        // cells of a group all cost nothing.
        const char* title;
        std::vector<const CellResult*> cells;
        double largest = 1;
    };
    Group groups[2] = {{"reading text", {}}, {"writing numbers", {}}};
    for (const CellResult& c : r.cells) {
        if (IsScalingCell(c)) continue;
        // Only kFormatting goes to the second group; a family added later lands among the readers
        // unless this line is changed.
        Group& g = groups[c.family == Family::kFormatting ? 1 : 0];
        // The groups keep pointers into r.cells, which holds because the report is const and
        // outlives this call.
        g.cells.push_back(&c);
        // The upper end of the interval sets the scale, not the median, so that the whiskers fit
        // too. With the arguments in this order a NaN leaves the maximum as it was.
        g.largest = std::max(g.largest, c.cycles.high);
    }
    const int labelWidth = 260, barWidth = 440, rowHeight = 22, top = 50;
    // The height has to be known before the first element is written, so rows are counted ahead:
    // one per cell and one for the title of each group that has cells. With 5 readers and 3
    // writers that is 6 + 4 = 10 rows and a height of 50 + 220 + 20 = 290. The drawing loop must
    // advance row by the same count.
    int rows = 0;
    for (const Group& g : groups)
        rows += g.cells.empty() ? 0 : static_cast<int>(g.cells.size()) + 1;
    const int height = top + rowHeight * rows + 20;
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << labelWidth + barWidth + 120
      << "\" height=\"" << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"10\" y=\"20\" font-size=\"14\">" << Escape(Title(r)) << "</text>\n"
      << "<text x=\"10\" y=\"38\" fill=\"#555\">median core cycles per call, whiskers: 95 % "
         "interval; ours in blue; "
      << r.context.processes << " processes, " << r.context.quietRounds << " quiet rounds</text>\n";
    int row = 0;
    for (const Group& g : groups) {
        if (g.cells.empty()) continue;
        s << "<text x=\"10\" y=\"" << top + rowHeight * row + 15 << "\" font-weight=\"bold\">"
          << g.title << "</text>\n";
        ++row;
        // Pixels per cycle. If the largest upper end is 88 cycles, the scale is 5, a median of 40
        // gives a bar 200 wide, and the longest whisker ends at 260 + 440 = 700. The 120 pixels
        // left of the total width take the figure printed behind it.
        const double scale = barWidth / g.largest;
        for (const CellResult* cell : g.cells) {
            const CellResult& c = *cell;
            // The bar starts 4 below the top of the row and is 14 high, so the whisker at y + 11
            // runs through its middle.
            const int y = top + rowHeight * row++;
            s << "<text x=\"" << labelWidth - 6 << "\" y=\"" << y + 15 << "\" text-anchor=\"end\">"
              << Escape(c.name) << "</text>\n"
              << "<rect x=\"" << labelWidth << "\" y=\"" << y + 4 << "\" width=\""
              << Fixed(c.cycles.median * scale, 1) << "\" height=\"14\" fill=\""
              << (c.ours ? "#2a6fb0" : "#a0a0a0") << "\"/>\n"
              << "<line x1=\"" << Fixed(labelWidth + c.cycles.low * scale, 1) << "\" x2=\""
              << Fixed(labelWidth + c.cycles.high * scale, 1) << "\" y1=\"" << y + 11 << "\" y2=\""
              << y + 11 << "\" stroke=\"black\"/>\n"
              << "<text x=\"" << Fixed(labelWidth + c.cycles.high * scale + 6, 1) << "\" y=\""
              << y + 15 << "\">" << Fixed(c.cycles.median, 1) << "</text>\n";
        }
    }
    s << "</svg>\n";
    return s.str();
}

// Draws cost against input length, one line per subject, and returns an empty string if the report
// has no scaling cells; ToHtml then leaves out the heading as well.
std::string ToScalingSvg(const LabReport& r) {
    // Two panels: integers by digits, decimals by significant digits.
    struct Point {
        int length;
        Estimate cycles;
    };
    // Points keep the order they have in r.cells and are joined in that order, so the cells of a
    // subject must come by rising length, or its line doubles back.
    std::map<std::string, std::vector<Point>> panels[2];
    for (const CellResult& c : r.cells) {
        if (!IsScalingCell(c)) continue;
        // The name of the set carries both facts: a first letter i selects the integer panel, and
        // the number behind the first four characters is the length. A name ending in 12 after
        // those four gives length 12.
        const int panel = c.set[0] == 'i' ? 0 : 1;
        panels[panel][c.subject].push_back({std::atoi(c.set.c_str() + 4), c.cycles});
    }
    if (panels[0].empty() && panels[1].empty()) return "";
    const char* colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
                             "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#393b79", "#637939",
                             "#8c6d31", "#843c39", "#7b4173", "#3182bd", "#e6550d", "#31a354"};
    // The palette has 18 entries and the index wraps, so a 19th subject gets the first colour
    // again.
    constexpr std::size_t kColours = sizeof colours / sizeof colours[0];
    std::map<std::string, bool> ours;
    for (const CellResult& c : r.cells) ours[c.subject] = c.ours;
    const int panelWidth = 460, panelHeight = 300, left = 50, top = 64;
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << 2 * (panelWidth + left) + 200
      << "\" height=\"" << panelHeight + top + 60
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"10\" y=\"20\" font-size=\"14\">" << Escape(Title(r))
      << ": cost against length</text>\n"
      << "<text x=\"10\" y=\"38\" fill=\"#555\">median core cycles per call, band: 95 % "
         "interval; ours drawn thick</text>\n";
    // Lives outside the panel loop, so a subject found in both panels has one colour and one line
    // in the legend.
    std::map<std::string, const char*> colourOf;
    for (int p = 0; p < 2; ++p) {
        // The left margin is added again for each panel: the first starts at x = 50, the second at
        // 50 + 510 = 560.
        const int x0 = left + p * (panelWidth + left);
        // The lengths at the right edge of the frames. Nothing clips the drawing, so a set with
        // longer inputs needs a larger number here.
        const int maxLength = p == 0 ? 18 : 40;
        // Each panel has its own vertical scale, and its caption states the maximum, so heights in
        // the two panels cannot be compared directly.
        double largest = 1;
        for (const auto& [name, points] : panels[p]) {
            for (const Point& pt : points) largest = std::max(largest, pt.cycles.high);
        }
        // Length 1 lies on the left edge and maxLength on the right: with 18, the first panel runs
        // from 50 to 50 + 17 * 460 / 17 = 510. The 1.0 makes the division a floating-point one.
        auto X = [&](int length) { return x0 + (length - 1) * panelWidth / (maxLength - 1.0); };
        // SVG counts y downwards, hence the subtraction: 0 cycles lie at 364, the bottom of the
        // frame, and the largest value at 64, its top.
        auto Y = [&](double v) { return top + panelHeight - v / largest * panelHeight; };
        s << "<g><text x=\"" << x0 << "\" y=\"" << top - 4 << "\">"
          << (p == 0 ? "integers: digits" : "decimals: significant digits") << " (max "
          << Fixed(largest, 0) << " cycles)</text>\n"
          << "<rect x=\"" << x0 << "\" y=\"" << top << "\" width=\"" << panelWidth << "\" height=\""
          << panelHeight << "\" fill=\"none\" stroke=\"#ccc\"/>\n";
        for (const auto& [name, points] : panels[p]) {
            // Since C++17 the right side of an assignment is evaluated first, so size() does not
            // count the new name yet: the first subject gets colour 0, the second colour 1.
            if (!colourOf.count(name)) colourOf[name] = colours[colourOf.size() % kColours];
            const char* colour = colourOf[name];
            // The band is one closed outline: the upper ends from left to right, then the lower
            // ends from right to left. Without the reversed second loop the polygon would cross
            // itself.
            std::string band, line;
            for (const Point& pt : points) {
                band += Fixed(X(pt.length), 1) + "," + Fixed(Y(pt.cycles.high), 1) + " ";
            }
            for (auto it = points.rbegin(); it != points.rend(); ++it) {
                band += Fixed(X(it->length), 1) + "," + Fixed(Y(it->cycles.low), 1) + " ";
            }
            for (const Point& pt : points) {
                line += Fixed(X(pt.length), 1) + "," + Fixed(Y(pt.cycles.median), 1) + " ";
            }
            // The band is written before the line so that the line is painted on top of it.
            // Browsers show the title element as a tooltip, which names the line under the
            // pointer.
            s << "<polygon points=\"" << band << "\" fill=\"" << colour
              << "\" fill-opacity=\"0.2\" stroke=\"none\"/>\n"
              << "<polyline points=\"" << line << "\" fill=\"none\" stroke=\"" << colour
              << "\" stroke-width=\"" << (ours[name] ? "2.5" : "1.2") << "\"><title>"
              << Escape(name) << "</title></polyline>\n";
        }
        // Integers get a label at each length, decimals at every third: 1, 4, 7 and so on, which
        // lands exactly on 40.
        for (int length = 1; length <= maxLength; length += (p == 0 ? 1 : 3)) {
            s << "<text x=\"" << Fixed(X(length), 1) << "\" y=\"" << top + panelHeight + 14
              << "\" text-anchor=\"middle\" fill=\"#555\">" << length << "</text>\n";
        }
        s << "</g>\n";
    }
    int legend = 0;
    // The map is sorted by name, so the legend is alphabetical while the colours follow the order
    // of first drawing.
    for (const auto& [name, colour] : colourOf) {
        const int y = top + 14 * legend++;
        s << "<rect x=\"" << 2 * (panelWidth + left) + 20 << "\" y=\"" << y
          << "\" width=\"10\" height=\"10\" fill=\"" << colour << "\"/><text x=\""
          << 2 * (panelWidth + left) + 34 << "\" y=\"" << y + 9 << "\">" << Escape(name)
          << "</text>\n";
    }
    s << "</svg>\n";
    return s.str();
}

// Builds a page that stands alone: style, charts, data and script are all inside it. Text from the
// report passes through Escape; the SVG goes in as it is, because it is markup whose names are
// already escaped.
std::string ToHtml(const LabReport& r) {
    const Context& c = r.context;
    std::ostringstream s;
    s << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>"
      << Escape(Title(r)) << "</title>\n"
      << "<style>body{font-family:sans-serif;margin:2em;max-width:1200px}"
         "table{border-collapse:collapse}td,th{padding:2px 8px;text-align:right}"
         "td:first-child,th:first-child{text-align:left}tr:nth-child(even){background:#f4f4f4}"
         ".warning{color:#a33}</style></head><body>\n"
      << "<h1>" << Escape(Title(r)) << "</h1>\n<p id=\"machine\">" << Escape(c.hostName) << ": "
      << c.numCpus << " CPUs, TSC " << Fixed(c.tscHz / 1e6, 0) << " MHz, "
      << Fixed(c.ticksPerCycle, 3) << " ticks per core cycle; "
      << (c.hypervisor ? "virtual machine" : "bare metal")
      << "; invariant TSC: " << (c.invariantTsc ? "yes" : "no") << ". Inputs: " << Escape(c.inputs)
      << "; " << c.processes << " processes, " << c.rounds << " rounds, seed " << c.seed
      << ". Core counters: "
      << (c.counters ? "hardware" : Escape("none (" + c.countersWhy + "), estimated"))
      << ".</p>\n<ul id=\"warnings\">\n";
    for (const std::string& w : r.warnings) s << "<li class=\"warning\">" << Escape(w) << "</li>\n";
    s << "</ul>\n<table id=\"results\"><thead><tr><th>cell</th><th>ticks/call</th><th>95 %</th>"
         "<th>cycles/call</th><th>within</th><th>between</th><th>ratio</th><th>95 %</th></tr>"
         "</thead><tbody>\n";
    for (const CellResult& cell : r.cells) {
        // The scaling cells show up in the chart further down and in the embedded data instead.
        if (IsScalingCell(cell)) continue;
        s << "<tr data-cell=\"" << Escape(cell.name) << "\"><td>" << Escape(cell.name)
          << "</td><td>" << Fixed(cell.ticks.median, 1) << "</td><td>"
          << IntervalText(cell.ticks, 1) << "</td><td>" << Fixed(cell.cycles.median, 1)
          << "</td><td>" << Fixed(cell.spread.withinPercent, 1) << " %</td><td>"
          << Fixed(cell.spread.betweenPercent, 1) << " %</td><td>" << Fixed(cell.ratio.median, 3)
          << "</td><td>" << IntervalText(cell.ratio, 3) << "</td></tr>\n";
    }
    s << "</tbody></table>\n<p id=\"summary\"></p>\n<h2>Cycles per call</h2>\n" << ToBarSvg(r);
    const std::string scaling = ToScalingSvg(r);
    if (!scaling.empty()) s << "<h2>Cost against length</h2>\n" << scaling;
    // The figures as data, for whoever reads the page with a script; the page needs nothing
    // from a network.
    std::string data = ToJson(r);
    // An HTML parser ends a script element at its closing tag, even inside a JSON string. In JSON
    // \/ is just another way to write /, so JSON.parse still returns the original text. The loop
    // ends because the replacement no longer contains the sequence searched for.
    for (std::size_t at; (at = data.find("</")) != std::string::npos;) data.replace(at, 2, "<\\/");
    // A script of type application/json is not run, only kept as text. The second script finds it
    // by its id and fills the summary paragraph, so both ids must match those used above. It
    // counts the aggregates, scaling cells included, so the number can exceed the rows of the
    // table.
    s << "<script type=\"application/json\" id=\"data\">" << data << "</script>\n"
      << "<script>\n"
         "const data = JSON.parse(document.getElementById('data').textContent);\n"
         "const aggregates = data.benchmarks.filter(b => b.run_type === 'aggregate');\n"
         "document.getElementById('summary').textContent = aggregates.length + ' cells, ' +\n"
         "  data.context.rounds + ' rounds, ' + data.context.warnings.length + ' warnings';\n"
         "</script>\n</body></html>\n";
    return s.str();
}

namespace {

struct SavedRun {
    std::string cpu;
    double mhz = 0;
    std::map<std::string, std::vector<double>> ticks; // per cell, per round
};

// Returns false with the reason in why if the file cannot be opened, does not parse or has no
// benchmarks key; run is untouched in those cases.
bool ReadSavedRun(const std::string& path, SavedRun& run, std::string& why) {
    std::ifstream file(path);
    if (!file) {
        why = "cannot read " + path;
        return false;
    }
    // The last argument turns exceptions off: bad JSON gives a discarded value, which the next
    // test catches.
    const nlohmann::json j = nlohmann::json::parse(file, nullptr, false);
    if (j.is_discarded() || !j.contains("benchmarks")) {
        why = path + " is not a valbench-lab JSON file";
        return false;
    }
    run.cpu = j["context"].value("cpu", "");
    run.mhz = j["context"].value("mhz_per_cpu", 0.0);
    for (const nlohmann::json& b : j["benchmarks"]) {
        // Leaves out the aggregates, which would count the median as a round, and entries without
        // ticks, which other writers of this format may produce.
        if (b.value("run_type", "") != "iteration" || !b.contains("ticks")) continue;
        // An entry without the key counts as quiet, so a file that does not mark its rounds is
        // used whole.
        if (!b.value("quiet", true)) continue; // the rounds the run's figures come from
        run.ticks[b.value("run_name", "")].push_back(b["ticks"].get<double>());
    }
    return true;
}

} // namespace

// Compares the cells that both files contain, matched by name. Returns 2 if a file cannot be used
// and 0 otherwise, also when cells got slower, so a caller has to read the verdicts.
int CompareRuns(std::ostream& out, std::ostream& err, const std::string& oldJson,
                const std::string& newJson) {
    SavedRun before, after;
    std::string why;
    // The second file is not read once the first has failed, so why describes the first problem
    // met.
    if (!ReadSavedRun(oldJson, before, why) || !ReadSavedRun(newJson, after, why)) {
        err << "valbench-lab: " << why << "\n";
        return 2;
    }
    // A different machine brings a warning, not a refusal: the table is still printed.
    if (before.cpu != after.cpu) {
        out << "warning: different CPUs (" << before.cpu << " / " << after.cpu
            << "): the change mixes machine and code\n";
    }
    if (before.mhz != after.mhz) {
        out << "warning: different TSC rates (" << before.mhz << " / " << after.mhz
            << " MHz): compare ticks with care\n";
    }
    out << Pad("cell", 32) << PadLeft("old", 9) << PadLeft("new", 9) << PadLeft("change", 9)
        << PadLeft("95 % interval", 20) << PadLeft("p", 10) << "  verdict\n";
    for (const auto& [name, oldTicks] : before.ticks) {
        const auto found = after.ticks.find(name);
        if (found == after.ticks.end()) continue;
        const std::vector<double>& newTicks = found->second;
        const double oldMedian = Median(oldTicks), newMedian = Median(newTicks);
        // Relative to the old median: from 100 to 90 ticks gives -0.1, printed as -10.0%. Ticks
        // are a cost, so a negative change means faster.
        const double change = newMedian / oldMedian - 1;
        // The interval of the change: both runs' rounds resampled on their own.
        SplitMix64 random{0xC0A1E5CEull ^ std::hash<std::string>{}(name)};
        // Each sample is as long as its own run, because the two files may hold different numbers
        // of rounds. The generator is seeded from the cell's name, so the draws for one cell do
        // not depend on which others are compared.
        std::vector<double> changes, a(oldTicks.size()), b(newTicks.size());
        // A bootstrap: each pass draws rounds with replacement from both runs and notes the change
        // between the medians. The 2.5 % and 97.5 % quantiles of the 2000 changes become the
        // printed interval.
        for (int k = 0; k < 2000; ++k) {
            for (double& v : a) v = oldTicks[random.Below(oldTicks.size())];
            for (double& v : b) v = newTicks[random.Below(newTicks.size())];
            changes.push_back(Median(b) / Median(a) - 1);
        }
        const UTest u = MannWhitney(oldTicks, newTicks);
        std::string verdict = "no change";
        // Both conditions must hold. With many rounds even a trifling difference can get a small
        // p-value, and with few a large one can be chance. The interval is shown for the reader
        // and has no part in the verdict.
        if (u.pValue < kComparePValue && std::fabs(change) >= kCompareSmallestChange) {
            verdict = change < 0 ? "faster" : "slower";
        }
        // Few rounds add a remark but do not alter the verdict itself.
        if (oldTicks.size() < 9 || newTicks.size() < 9) verdict += " (under 9 rounds: weak)";
        char p[32];
        // Two significant digits rather than fixed decimals, so that small p-values do not all
        // turn into zero: 0.00123 prints as 0.0012.
        std::snprintf(p, sizeof p, "%.2g", u.pValue);
        out << Pad(name, 32) << PadLeft(Fixed(oldMedian, 1), 9) << PadLeft(Fixed(newMedian, 1), 9)
            << PadLeft(Fixed(change * 100, 1) + "%", 9)
            << PadLeft("[" + Fixed(Quantile(changes, 0.025) * 100, 1) + ", " +
                           Fixed(Quantile(changes, 0.975) * 100, 1) + "] %",
                       20)
            << PadLeft(p, 10) << "  " << verdict << "\n";
    }
    return 0;
}

} // namespace lab
