/*
 * Compares two saved runs and writes one line for each cell found in both: medians, change,
 * interval, p and verdict. Each file is first reduced to a map from cell name to its ticks, and
 * the table starts only after both have been read. The statistics are computed afresh from those
 * ticks, not from summary figures in the files. As the map is ordered, the lines come out sorted
 * by cell name.
 */
#include "compare.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "format.h"
#include "tools/lab/stats/stats.h"

namespace lab {

namespace {

// A cell enters the map only together with its first kept value, so no vector in it is empty and
// the medians have something to work on. Look cells up with find: operator[] would add an empty
// one.
struct SavedRun {
    std::string cpu;
    double mhz = 0;
    std::map<std::string, std::vector<double>> ticks; // per cell, per round
};

bool ReadSavedRun(const std::string& path, SavedRun& run, std::string& why) {
    std::ifstream file(path);
    if (!file) {
        why = "cannot read " + path;
        return false;
    }
    // The last argument turns exceptions off: malformed JSON gives a discarded value, which the
    // next test catches, so a bad file ends in a message.
    const nlohmann::json j = nlohmann::json::parse(file, nullptr, false);
    if (j.is_discarded() || !j.contains("benchmarks")) {
        why = path + " is not a valbench-lab JSON file";
        return false;
    }
    run.cpu = j["context"].value("cpu", "");
    run.mhz = j["context"].value("mhz_per_cpu", 0.0);
    for (const nlohmann::json& b : j["benchmarks"]) {
        // Google Benchmark's layout also holds aggregate entries such as means. Taken as samples,
        // they would distort the medians and the test.
        if (b.value("run_type", "") != "iteration" || !b.contains("ticks")) continue;
        // An entry without the mark counts as quiet, so files that lack it keep all their rounds.
        if (!b.value("quiet", true)) continue; // the rounds the run's figures come from
        run.ticks[b.value("run_name", "")].push_back(b["ticks"].get<double>());
    }
    return true;
}

// The seed of a cell's interval: fixed by its name, so the same files give the same interval
// on every platform.
constexpr std::uint64_t kCompareSeed = 0xC0A1E5CEull;

} // namespace

int CompareRuns(std::ostream& out, std::ostream& err, const std::string& oldJson,
                const std::string& newJson) {
    SavedRun before, after;
    std::string why;
    // The second file is not read when the first fails, so the message names the file that caused
    // it.
    if (!ReadSavedRun(oldJson, before, why) || !ReadSavedRun(newJson, after, why)) {
        err << "valbench-lab: " << why << "\n";
        return 2;
    }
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
        // Relative to the old median: 50 to 55 ticks gives 0.1, shown as 10.0%. Ticks are a cost,
        // so a negative change means faster.
        const double change = newMedian / oldMedian - 1;
        const Interval interval = BootstrapChange(oldTicks, newTicks, kCompareSeed ^ SeedOf(name));
        const UTest u = MannWhitney(oldTicks, newTicks);
        std::string verdict = "no change";
        // Both conditions are needed. With many rounds even a tiny steady difference gets a small
        // p, and a large change alone may be noise.
        if (u.pValue < kComparePValue && std::fabs(change) >= kCompareSmallestChange) {
            verdict = change < 0 ? "faster" : "slower";
        }
        if (oldTicks.size() < kCompareWeakRounds || newTicks.size() < kCompareWeakRounds) {
            verdict += " (under " + std::to_string(kCompareWeakRounds) + " rounds: weak)";
        }
        char p[32];
        std::snprintf(p, sizeof p, "%.2g", u.pValue);
        out << Pad(name, 32) << PadLeft(Fixed(oldMedian, 1), 9) << PadLeft(Fixed(newMedian, 1), 9)
            << PadLeft(Fixed(change * 100, 1) + "%", 9)
            << PadLeft("[" + Fixed(interval.low * 100, 1) + ", " + Fixed(interval.high * 100, 1) +
                           "] %",
                       20)
            << PadLeft(p, 10) << "  " << verdict << "\n";
    }
    return 0;
}

} // namespace lab
