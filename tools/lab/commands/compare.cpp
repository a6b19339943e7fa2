#include "compare.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulated_changes.h"
#include "tools/lab/exit_codes.h"
#include "tools/lab/report/format.h"
#include "tools/lab/stats/stats.h"
#include "tools/lab/verdict/verdict.h"

namespace lab {

namespace {

struct SavedRun {
    std::string cpu;
    double mhz = 0;
    // Per cell, per worker: the ticks of its quiet rounds.
    std::map<std::string, std::map<int, std::vector<double>>> ticks;
    // A simulated run's cells instead: their blocks' counts, in the file's order.
    bool simulated = false;
    std::string simulator;
    std::vector<CellResult> counted;
};

// A simulated run's entry of the kind "iteration": its block's counts, as whole numbers.
bool ReadSimulatedEntry(const nlohmann::json& b, const std::string& path, CellResult& cell,
                        std::string& why) {
    cell.name = b["run_name"];
    std::uint64_t* counts[] = {&cell.simulated.instructions, &cell.simulated.l1Misses,
                               &cell.simulated.llMisses, &cell.simulated.branches,
                               &cell.simulated.mispredicts};
    const char* keys[] = {"simulated_block_instructions", "simulated_block_l1_misses",
                          "simulated_block_ll_misses", "simulated_block_branches",
                          "simulated_block_mispredicts"};
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        if (!b.contains(keys[k]) || !b[keys[k]].is_number_unsigned()) {
            why = path + ": the simulated entry of " + cell.name + " has no count " + keys[k];
            return false;
        }
        *counts[k] = b[keys[k]].get<std::uint64_t>();
    }
    if (!b.contains("iterations") || !b["iterations"].is_number_unsigned() ||
        b["iterations"].get<std::size_t>() == 0) {
        why = path + ": the simulated entry of " + cell.name + " has no calls (iterations)";
        return false;
    }
    cell.calls = b["iterations"].get<std::size_t>();
    return true;
}

// Reads a saved run; false with one line of why for anything that is not one.
bool ReadSavedRun(const std::string& path, SavedRun& run, std::string& why) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        why = path + " is a folder, not a saved run";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = "cannot read " + path;
        return false;
    }
    const nlohmann::json j = nlohmann::json::parse(file, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = path + " is not JSON";
        return false;
    }
    if (!j.contains("context") || !j["context"].is_object()) {
        why = path + " has no context object: not a valbench-lab JSON file";
        return false;
    }
    if (!j.contains("benchmarks") || !j["benchmarks"].is_array()) {
        why = path + " has no benchmarks list: not a valbench-lab JSON file";
        return false;
    }
    const nlohmann::json& context = j["context"];
    run.cpu = context.contains("cpu") && context["cpu"].is_string() ? context["cpu"] : "";
    run.mhz = context.contains("mhz_per_cpu") && context["mhz_per_cpu"].is_number()
                  ? context["mhz_per_cpu"].get<double>()
                  : 0.0;
    run.simulated = context.contains("simulated") && context["simulated"] == true;
    run.simulator = context.contains("simulator") && context["simulator"].is_string()
                        ? context["simulator"]
                        : "";
    std::size_t index = 0;
    for (const nlohmann::json& b : j["benchmarks"]) {
        ++index;
        if (!b.is_object() || !b.contains("run_type") || b["run_type"] != "iteration") continue;
        if (!b.contains("run_name") || !b["run_name"].is_string()) {
            why = path + ": entry " + std::to_string(index) + " has no run_name";
            return false;
        }
        if (run.simulated) {
            CellResult cell;
            if (!ReadSimulatedEntry(b, path, cell, why)) return false;
            run.counted.push_back(std::move(cell));
            continue;
        }
        if (!b.contains("ticks")) continue; // a Google Benchmark file: no rounds of ours
        const std::string name = b["run_name"];
        if (!b["ticks"].is_number()) {
            why = path + ": a round of " + name + " has ticks that are no number";
            return false;
        }
        if (b.contains("quiet") && b["quiet"] == false) continue; // not among the figures
        const int worker =
            b.contains("worker") && b["worker"].is_number_integer() ? b["worker"].get<int>() : 0;
        run.ticks[name][worker].push_back(b["ticks"].get<double>());
    }
    if (run.simulated && run.counted.empty()) {
        why = path + " is a simulated run without a counted cell";
        return false;
    }
    if (!run.simulated && run.ticks.empty()) {
        why = path + " has no rounds with ticks: not a valbench-lab JSON file";
        return false;
    }
    return true;
}

std::vector<double> WorkerMedians(const std::map<int, std::vector<double>>& byWorker) {
    std::vector<double> medians;
    for (const auto& [worker, ticks] : byWorker) medians.push_back(Median(ticks));
    return medians;
}

std::string Names(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// The seed of a cell's interval: fixed by its name, so the same files give the same interval
// on every platform.
constexpr std::uint64_t kCompareSeed = 0xC0A1E5CEull;

// Two simulated runs: their counts, exactly. No machine moves them, so nothing is taken out.
int CompareSimulated(std::ostream& out, std::ostream& err, const std::string& oldJson,
                     const std::string& newJson, const SavedRun& before, const SavedRun& after) {
    std::vector<std::string> only;
    const std::vector<SimulatedChange> changes =
        SimulatedChanges(before.counted, after.counted, &only);
    if (changes.empty()) {
        err << "valbench-lab: " << oldJson << " and " << newJson << " have no cell in common\n";
        return kExitUsage;
    }
    if (before.simulator != after.simulator) {
        out << "warning: different simulators (" << before.simulator << " / " << after.simulator
            << "): the change mixes simulator and code\n";
    }
    PrintSimulatedChanges(out, changes);
    if (!only.empty()) {
        err << "valbench-lab: cells in one file only, not compared: " << Names(only) << "\n";
        return kExitUsage;
    }
    return kExitOk;
}

} // namespace

int CompareRuns(std::ostream& out, std::ostream& err, const std::string& oldJson,
                const std::string& newJson) {
    SavedRun before, after;
    std::string why;
    if (!ReadSavedRun(oldJson, before, why) || !ReadSavedRun(newJson, after, why)) {
        err << "valbench-lab: " << why << "\n";
        return kExitUsage;
    }
    if (before.simulated != after.simulated) {
        err << "valbench-lab: " << (before.simulated ? oldJson : newJson)
            << " is a simulated run and " << (before.simulated ? newJson : oldJson)
            << " a timed one: counts and ticks do not compare\n";
        return kExitUsage;
    }
    if (before.simulated) return CompareSimulated(out, err, oldJson, newJson, before, after);
    std::vector<std::string> common, onlyOld, onlyNew;
    for (const auto& [name, rounds] : before.ticks) {
        (after.ticks.count(name) ? common : onlyOld).push_back(name);
    }
    for (const auto& [name, rounds] : after.ticks) {
        if (!before.ticks.count(name)) onlyNew.push_back(name);
    }
    if (common.empty()) {
        err << "valbench-lab: " << oldJson << " and " << newJson << " have no cell in common\n";
        return kExitUsage;
    }
    if (before.cpu != after.cpu) {
        out << "warning: different CPUs (" << before.cpu << " / " << after.cpu
            << "): the change mixes machine and code\n";
    }
    if (before.mhz != after.mhz) {
        out << "warning: different TSC rates (" << before.mhz << " / " << after.mhz
            << " MHz): compare ticks with care\n";
    }

    // Each worker's median is one sample: rounds of one process share its state, and are not
    // independent of each other.
    struct Row {
        std::string name;
        std::vector<double> oldMedians, newMedians;
        double change;
    };
    std::vector<Row> rows;
    std::vector<double> changes;
    for (const std::string& name : common) {
        Row r{name, WorkerMedians(before.ticks[name]), WorkerMedians(after.ticks[name]), 0};
        r.change = Median(r.newMedians) / Median(r.oldMedians) - 1;
        changes.push_back(r.change);
        rows.push_back(std::move(r));
    }
    // Between two runs the machine moves every cell together; that shared move, the median of
    // the cells' changes, is the machine's, and each cell is judged on what lies beyond it.
    const bool shared = rows.size() >= kMachineCells;
    const double machine = shared ? Median(changes) : 0;
    if (shared) {
        out << "machine: the cells moved " << Fixed(machine * 100, 1)
            << " % together (their median change); each cell is judged beyond that\n";
    }
    out << Pad("cell", 32) << PadLeft("old", 9) << PadLeft("new", 9) << PadLeft("change", 9)
        << PadLeft("beyond", 9) << PadLeft("95 % interval", 20) << PadLeft("p", 10)
        << "  verdict\n";
    for (Row& r : rows) {
        std::vector<double> scaled = r.oldMedians;
        for (double& v : scaled) v *= 1 + machine;
        const double beyond = (1 + r.change) / (1 + machine) - 1;
        const Interval interval =
            BootstrapChange(scaled, r.newMedians, kCompareSeed ^ SeedOf(r.name));
        const UTest u = MannWhitney(scaled, r.newMedians);
        const std::string verdict =
            VerdictText(CompareVerdict(u.pValue, beyond, r.oldMedians.size(), r.newMedians.size()));
        char p[32], range[64];
        std::snprintf(p, sizeof p, "%.2g", u.pValue);
        std::snprintf(range, sizeof range, "[%.1f, %.1f] %%", interval.low * 100,
                      interval.high * 100);
        out << Pad(r.name, 32) << PadLeft(Fixed(Median(r.oldMedians), 1), 9)
            << PadLeft(Fixed(Median(r.newMedians), 1), 9)
            << PadLeft(Fixed(r.change * 100, 1) + "%", 9)
            << PadLeft(Fixed(beyond * 100, 1) + "%", 9) << PadLeft(range, 20) << PadLeft(p, 10)
            << "  " << verdict << "\n";
    }
    if (!onlyOld.empty() || !onlyNew.empty()) {
        err << "valbench-lab: cells in one file only, not compared:"
            << (onlyOld.empty() ? "" : " " + oldJson + ": " + Names(onlyOld) + ";")
            << (onlyNew.empty() ? "" : " " + newJson + ": " + Names(onlyNew) + ";") << "\n";
        return kExitUsage;
    }
    return kExitOk;
}

} // namespace lab
