/*
 * Turns a refused command line into one line of text, and builds the range checks whose messages
 * name the allowed bounds. For leftover arguments, Refusal finds the first dashed word that
 * matches no option name and asks NearestOption for a suggestion, which ranks the names by edit
 * distance. Other errors keep CLI11's own text. Nothing is shared between calls.
 */
#include "tools/cli/words.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace valbench::cli {
namespace {

// Edits (insert, delete, replace, swap of neighbours) from a to b.
std::size_t Distance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b; row and
    // column 0 are pure deletions and insertions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + replace});
            // Swapped neighbours cost one edit instead of two replacements: "--tiem" is 1 from
            // "--time".
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// Every name an option of app answers to, with its dashes: "--time", "-V".
std::vector<std::string> OptionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
        for (const std::string& s : option->get_snames()) names.push_back("-" + s);
    }
    return names;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Number(double x) {
    // Default stream formatting drops trailing zeros, so 0.05 stays "0.05" and 3600 has no
    // decimals.
    std::ostringstream s;
    s << x;
    return s.str();
}

} // namespace

std::string NearestOption(const CLI::App& app, const std::string& unknown) {
    std::string best;
    std::size_t bestDistance = 3;
    for (const std::string& name : OptionNames(app)) {
        // A letter in the other case is always a slip: -v for -V.
        if (Lower(unknown) == Lower(name)) return name;
        const std::size_t d = Distance(unknown, name);
        // Dashes don't count as letters: "--tim" against "--time" gives min(5, 6) - 2 = 3, and one
        // edit passes since 2 * 1 <= 3.
        const std::size_t letters =
            std::min(unknown.size(), name.size()) - (name.rfind("--", 0) == 0 ? 2 : 1);
        // Strictly less, so the first of equally near names wins.
        if (d < bestDistance && 2 * d <= letters) {
            best = name;
            bestDistance = d;
        }
    }
    return best;
}

std::string Refusal(const CLI::App& app, const CLI::ParseError& e, int argc,
                    const char* const* argv) {
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        const std::vector<std::string> names = OptionNames(app);
        for (int i = 1; i < argc; ++i) {
            std::string given = argv[i];
            if (given.size() < 2 || given[0] != '-') continue;
            // Drops an attached value, so "--tim=5" is looked up as "--tim"; without '=' the whole
            // word stays.
            given = given.substr(0, given.find('='));
            if (std::find(names.begin(), names.end(), given) != names.end()) continue;
            const std::string nearest = NearestOption(app, given);
            return "unknown option " + given +
                   (nearest.empty() ? std::string(" (see --help)")
                                    : " (did you mean " + nearest + "?)");
        }
    }
    return e.what();
}

CLI::Validator NumberFrom(double low, double high, bool whole) {
    const std::string range = std::string(whole ? "a whole number" : "a number") + " from " +
                              Number(low) + " to " + Number(high);
    // An empty string means accepted, anything else is the error text. Captures are copies because
    // the validator outlives this call.
    return CLI::Validator(
        [=](std::string& value) -> std::string {
            char* end = nullptr;
            const double x = std::strtod(value.c_str(), &end);
            // strtod leaves end on the terminator for empty text too, hence the separate test; NaN
            // fails both comparisons.
            const bool number = !value.empty() && *end == '\0' && x >= low && x <= high;
            // strtod also reads "1e3" and "5.0", which a whole number refuses by its characters.
            if (!number || (whole && value.find_first_not_of("0123456789+") != std::string::npos)) {
                return range + ", not " + value;
            }
            return "";
        },
        std::string(whole ? "INT" : "NUMBER") + " from " + Number(low) + " to " + Number(high));
}

} // namespace valbench::cli
