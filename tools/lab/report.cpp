#include "report.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

std::string Fixed(double v, int decimals) {
    if (std::isnan(v)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string Pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string PadLeft(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

} // namespace

void PrintTable(std::ostream& out, const LabResult& r) {
    out << "valbench-lab on " << r.cpu.model << "\n"
        << "inputs: " << r.inputs << "; " << kLabTrials << " trials per measurement, " << r.repeats
        << " measurements per subject; baseline " << r.baseline << "\n\n";
    out << Pad("subject", 24) << PadLeft("ticks/call", 12) << PadLeft("median", 10)
        << PadLeft("err%", 8) << PadLeft("ratio", 8) << PadLeft("calls", 8) << "\n";
    for (const Row& row : r.rows) {
        out << Pad(row.subject, 24) << PadLeft(Fixed(row.summary.minPerCall, 1), 12)
            << PadLeft(Fixed(row.summary.medianPerCall, 1), 10)
            << PadLeft(Fixed(row.summary.spreadPercent, 1), 8) << PadLeft(Fixed(row.ratio, 2), 8)
            << PadLeft(std::to_string(row.calls), 8) << "\n";
    }
    for (const Failure& f : r.failures) {
        out << "WRONG " << f.subject << " on \"" << f.input << "\": " << f.why << " (not timed)\n";
    }
    for (const std::string& s : r.skipped) out << "n/a   " << s << ": no input of its kind\n";
    for (const std::string& w : r.warnings) out << "warning: " << w << "\n";
}

void PrintCsv(std::ostream& out, const LabResult& r) {
    out << "subject,calls,ticks_per_call_min,ticks_per_call_median,spread_percent,ratio\n";
    for (const Row& row : r.rows) {
        out << '"' << row.subject << "\"," << row.calls << ',' << Fixed(row.summary.minPerCall, 3)
            << ',' << Fixed(row.summary.medianPerCall, 3) << ','
            << Fixed(row.summary.spreadPercent, 3) << ',' << Fixed(row.ratio, 4) << "\n";
    }
}

std::string ToJson(const LabResult& r, const std::string& date) {
    nlohmann::json j;
    j["tool"] = "valbench-lab";
    j["date"] = date;
    j["cpu"] = {{"model", r.cpu.model},
                {"hypervisor", r.cpu.hypervisor},
                {"invariant_tsc", r.cpu.invariantTsc}};
    j["inputs"] = r.inputs;
    j["trials"] = kLabTrials;
    j["repeats"] = r.repeats;
    j["baseline"] = r.baseline;
    j["results"] = nlohmann::json::array();
    for (const Row& row : r.rows) {
        nlohmann::json e = {{"subject", row.subject},
                            {"calls_per_block", row.calls},
                            {"ticks_per_call_min", row.summary.minPerCall},
                            {"ticks_per_call_median", row.summary.medianPerCall},
                            {"spread_percent", row.summary.spreadPercent}};
        e["ratio"] = std::isnan(row.ratio) ? nlohmann::json(nullptr) : nlohmann::json(row.ratio);
        j["results"].push_back(e);
    }
    j["failures"] = nlohmann::json::array();
    for (const Failure& f : r.failures) {
        j["failures"].push_back({{"subject", f.subject}, {"input", f.input}, {"why", f.why}});
    }
    j["skipped"] = r.skipped;
    j["warnings"] = r.warnings;
    return j.dump(2) + "\n";
}

std::string ToSvg(const LabResult& r, const std::string& date) {
    const int labelWidth = 190, chartWidth = 520, rowHeight = 28, top = 60;
    const int height = top + rowHeight * static_cast<int>(r.rows.size()) + 40;
    double largest = 0;
    for (const Row& row : r.rows) {
        largest =
            std::fmax(largest, row.summary.medianPerCall * (1 + row.summary.spreadPercent / 100));
    }
    if (largest <= 0) largest = 1;
    const double scale = chartWidth / largest;

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << labelWidth + chartWidth + 90
        << "\" height=\"" << height << "\" font-family=\"sans-serif\" font-size=\"13\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"10\" y=\"22\" font-size=\"15\" font-weight=\"bold\">Ticks per call on "
        << Escape(r.cpu.model) << ", " << date << "</text>\n"
        << "<text x=\"10\" y=\"42\" fill=\"#555\">" << Escape(r.inputs)
        << "; bar: median, error bar: spread; baseline " << Escape(r.baseline) << "</text>\n";
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        const Row& row = r.rows[i];
        const int y = top + rowHeight * static_cast<int>(i);
        const double w = row.summary.medianPerCall * scale;
        const double err = row.summary.medianPerCall * row.summary.spreadPercent / 100 * scale;
        const bool ours =
            row.subject.rfind("VAL", 0) == 0 || row.subject == "Vorn" || row.subject == "NumToText";
        svg << "<text x=\"" << labelWidth - 8 << "\" y=\"" << y + 17 << "\" text-anchor=\"end\">"
            << Escape(row.subject) << "</text>\n"
            << "<rect x=\"" << labelWidth << "\" y=\"" << y + 4 << "\" width=\"" << Fixed(w, 1)
            << "\" height=\"" << rowHeight - 8 << "\" fill=\"" << (ours ? "#2b6cb0" : "#a0aec0")
            << "\"/>\n"
            << "<line x1=\"" << Fixed(labelWidth + w - err, 1) << "\" x2=\""
            << Fixed(labelWidth + w + err, 1) << "\" y1=\"" << y + 14 << "\" y2=\"" << y + 14
            << "\" stroke=\"black\"/>\n"
            << "<text x=\"" << Fixed(labelWidth + w + err + 6, 1) << "\" y=\"" << y + 18 << "\">"
            << Fixed(row.summary.medianPerCall, 1) << "</text>\n";
    }
    svg << "<text x=\"10\" y=\"" << height - 12
        << "\" fill=\"#555\">blue: valbench's own conversions; grey: peers</text>\n</svg>\n";
    return svg.str();
}

std::string GoalLine(const GoalResult& g) {
    const bool met = !std::isnan(g.measured) && g.measured <= g.target;
    char target[16];
    std::snprintf(target, sizeof target, "%g", g.target);
    return "goal " + g.name + " measured " + Fixed(g.measured, 3) + " target " + target + " " +
           (met ? "met" : "missed");
}
