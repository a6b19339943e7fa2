/*
 * Turns figures, names and run settings into the text that the reports share. The functions keep
 * no state and return new strings or values, so they can be called in any order. Numbers with set
 * decimals go through Fixed, which is why a missing figure reads the same in a table, an interval
 * or a signed change.
 */
#include "format.h"

#include <cmath>
#include <cstdio>

namespace lab {

// NaN and infinity become "-". The buffer holds 31 characters, and snprintf cuts a longer number
// instead of writing past the end.
std::string Fixed(double v, int decimals) {
    if (!std::isfinite(v)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// Takes a fraction, not a percentage. The plus sign follows the unrounded change, so a rise of
// 0.0000012 at three decimals still shows as "+0.000 %", while no change shows as "0.000 %".
std::string SignedPercent(double change, int decimals) {
    if (!std::isfinite(change)) return "-";
    const std::string text = Fixed(change * 100, decimals) + " %";
    return change > 0 ? "+" + text : text;
}

// A text that is too long is returned whole: the row shifts, but nothing is lost. The test also
// keeps the unsigned subtraction from wrapping around.
std::string Pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string PadLeft(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string IntervalText(const Estimate& e, int decimals) {
    std::string text = "[";
    text += Fixed(e.low, decimals);
    text += ", ";
    text += Fixed(e.high, decimals);
    return text + "]";
}

// Works character by character on the input, so the "&" of an entity just written is not escaped
// again. A single quote passes unchanged, so attributes that take the result need double quotes.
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

// Quotes every field, so commas and line breaks need no special case. A quote inside is doubled:
// a"b becomes "a""b".
std::string CsvField(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Rounds the raw distance up to 1, 2 or 5 times a power of ten, so there are at most about as many
// steps as asked for. For 220 and 5 ticks the raw step is 44 and the result 50; for 37 it is 7.4,
// above 5, so the result is 10.
double AxisStep(double largest, int ticks) {
    const double raw = largest / ticks;
    // Written as a negation so that NaN is caught too. The result must be positive, because the
    // caller's loop advances by it.
    if (!(raw > 0)) return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * magnitude >= raw) return m * magnitude;
    }
    return 10 * magnitude;
}

std::string Count(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Title(const Context& c) {
    return "valbench-lab on " + c.cpuModel + ", " + c.date.substr(0, 10);
}

std::string SimulatedLine(const Context& c) {
    return "simulated: each cell's block counted once under " + c.simulator +
           ", one worker, nothing timed; every answer checked natively first";
}

std::string EstimateLine(const Context& c) {
    return "simulated caches: " + c.simulatedCaches + "; sim cycles = " + CycleEstimateText() +
           " (KCachegrind's estimate)";
}

// A count has no spread, but low and high are set to it and not to NaN, because the chart takes
// its scale from high.
Estimate ChartedCycles(const CellResult& cell, bool simulated) {
    if (!simulated) return cell.cycles;
    const double v = cell.SimulatedCyclesPerCall();
    return Estimate{v, v, v};
}

std::string ChartedWhat(bool simulated) {
    return simulated ? "simulated cycles per call" : "median core cycles per call";
}

// Says which pairs the ratios come from, for example "from the 31 of 40 pairs", and how the
// processor behaved. Without pairs the result is empty. Without probed rounds the sentence stops
// at the quiet processor, since there is no state to describe.
std::string RatiosLine(const Context& c) {
    if (c.pairs == 0) return "";
    char quiet[16];
    std::snprintf(quiet, sizeof quiet, "%g", c.quietPercent);
    const std::string pairs = "ratios: to the baseline measured beside each cell, from the " +
                              std::to_string(c.quietPairs) + " of " +
                              Count(c.pairs, "pair", "pairs");
    const std::string median = "the baseline within " + std::string(quiet) + " % of its median";
    if (c.probedRounds == 0) return pairs + " on a quiet processor (" + median + ")";
    char fastest[32];
    std::snprintf(fastest, sizeof fastest, "%.1f", c.fastestState);
    const std::string state = std::to_string(c.fastRounds) + " of " +
                              std::to_string(c.probedRounds) +
                              " rounds fast, the state probe within " + Number(c.fastStatePercent) +
                              " % of the run's fastest level, " + fastest + " cycles";
    if (c.ratiosFromFast) {
        return pairs + " of rounds in the processor's fast state (" + state + ") with " + median;
    }
    return pairs + " on a quiet processor (" + median + "), in every round: mostly the " +
           "processor's slow state (" + state + ")";
}

// Up to six significant digits without trailing zeros: 2.50 gives "2.5" and 3.0 gives "3".
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Two significant digits, for rough values: 0.0347 gives "0.035", and 1234 gives "1.2e+03".
std::string About(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", v);
    return text;
}

} // namespace lab
