/*
 * Compares two saved runs of the lab, read from JSON. ReadSavedRun checks a file and fills a
 * SavedRun, with either ticks by cell and worker or a simulated run's counts. CompareRuns refuses
 * to mix the two kinds: counts go to CompareSimulated, ticks are reduced to one median per worker.
 * Given enough timed cells, their median change is taken as the machine's own, and each cell is
 * tested against its old samples scaled by that amount. Files that cannot be compared end with a
 * line on err and kExitUsage; cells found in one file alone do so too, but after the table.
 */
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
#include "tools/lab/registry/corpus.h"
#include "tools/lab/report/format.h"
#include "tools/lab/report/reporter.h"
#include "tools/lab/stats/stats.h"
#include "tools/lab/verdict/verdict.h"

namespace lab {

namespace {

// One file's contents. The simulated flag decides which of ticks and counted is filled; the other
// stays empty.
struct SavedRun {
    std::string cpu;
    double mhz = 0;
    // Per cell, per worker: the ticks of every round with a reading (every round counts).
    std::map<std::string, std::map<int, std::vector<double>>> ticks;
    // A simulated run's cells instead: their blocks' counts, in the file's order.
    bool simulated = false;
    std::string simulator;
    std::vector<CellResult> counted;
};

// A simulated run's entry of the kind "iteration": its block's counts, as whole numbers.
bool ReadSimulatedEntry(const nlohmann::json& b, const std::string& path, CellResult& cell,
                        std::string& why) {
    // Read first because the messages below name the cell. The caller has checked that run_name is
    // a string.
    cell.name = b["run_name"];
    std::uint64_t* counts[] = {&cell.simulated.instructions, &cell.simulated.l1Misses,
                               &cell.simulated.llMisses, &cell.simulated.branches,
                               &cell.simulated.mispredicts};
    const char* keys[] = {"simulated_block_instructions", "simulated_block_l1_misses",
                          "simulated_block_ll_misses", "simulated_block_branches",
                          "simulated_block_mispredicts"};
    // Entry k of keys belongs to entry k of counts, so the two lists must keep the same order. A
    // negative or fractional number, even 3.0, is refused.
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

// A reading of ticks per call: a block's whole ticks over its calls. Below one tick over 2^32
// calls, or beyond what a 64-bit counter holds, it is no reading, and figures made from it
// overflow: 0, negative, 1e308, infinite and NaN ticks are all refused.
constexpr double kLeastTicks = 0x1p-32;
constexpr double kMostTicks = 0x1p63;
bool IsReading(double ticks) {
    return std::isfinite(ticks) && ticks >= kLeastTicks && ticks <= kMostTicks;
}

// Reads a saved run; false with one line of why for anything that is not one. Only a regular
// file is opened: a FIFO without a writer would block the open forever, a device would never
// end.
bool ReadSavedRun(const std::string& path, SavedRun& run, std::string& why) {
    std::error_code error;
    // With an error_code, status reports trouble here instead of throwing. It follows symbolic
    // links, so a link to a regular file is accepted.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found || error) {
        why = "cannot read " + path;
        return false;
    }
    if (status.type() == std::filesystem::file_type::directory) {
        why = path + " is a folder, not a saved run";
        return false;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        why = path + " is not a regular file, not a saved run";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = "cannot read " + path;
        return false;
    }
    // The false turns off exceptions: bad syntax gives a discarded value, tested next.
    const nlohmann::json j = nlohmann::json::parse(file, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = path + " is not JSON";
        return false;
    }
    // Keys are tested before they are read, because operator[] on a const json object must not be
    // given a missing key.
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
    // The boolean true is needed; 1 or a quoted true leaves the run a timed one.
    run.simulated = context.contains("simulated") && context["simulated"] == true;
    run.simulator = context.contains("simulator") && context["simulator"].is_string()
                        ? context["simulator"]
                        : "";
    std::size_t index = 0;
    for (const nlohmann::json& b : j["benchmarks"]) {
        // Counted before the skips below, so the number in a message is the entry's place in the
        // file, from 1.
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
        if (b["ticks"].is_null()) continue; // a round without a reading of this cell
        if (!b["ticks"].is_number()) {
            why = path + ": a round of " + ShownLabel(name) + " has ticks that are no number";
            return false;
        }
        const double ticks = b["ticks"].get<double>();
        // Refusing these here keeps every stored tick above zero, which the division in
        // CompareRuns relies on.
        if (!IsReading(ticks)) {
            char shown[32];
            std::snprintf(shown, sizeof shown, "%g", ticks);
            why = path + ": a round of " + ShownLabel(name) + " has " + shown +
                  " ticks, which no measurement gives";
            return false;
        }
        // Rounds without a worker number all fall to worker 0 and so make one sample together.
        const int worker =
            b.contains("worker") && b["worker"].is_number_integer() ? b["worker"].get<int>() : 0;
        // A cell or worker appears in the map just when it has a reading, so no list of rounds is
        // empty.
        run.ticks[name][worker].push_back(ticks);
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
    // A worker with rounds of 100, 102 and 109 ticks counts as one sample of 102, however many
    // rounds it ran.
    for (const auto& [worker, ticks] : byWorker) medians.push_back(Median(ticks));
    return medians;
}

std::string Names(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + ShownLabel(n);
    return text;
}

// The seed of a cell's interval: fixed by its name, so the same files give the same interval
// on every platform.
constexpr std::uint64_t kCompareSeed = 0xC0A1E5CEull;

// Two simulated runs: their counts, exactly. No machine moves them, so nothing is taken out.
int CompareSimulated(std::ostream& out, std::ostream& err, const std::string& oldJson,
                     const std::string& newJson, const SavedRun& before, const SavedRun& after) {
    std::vector<std::string> only;
    // Cells in both runs come back as changes; the names found on one side are collected in only.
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
    // The second file is not read if the first fails, so why holds one message.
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
    // The map is ordered by name, so common and the rows made from it are in name order, whatever
    // the order in the files.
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
        out << "warning: different CPUs (" << ShownLabel(before.cpu) << " / "
            << ShownLabel(after.cpu) << "): the change mixes machine and code\n";
    }
    if (before.mhz != after.mhz) {
        out << "warning: different TSC rates (" << before.mhz << " / " << after.mhz
            << " MHz): compare ticks with care\n";
    }

    // Each worker's median is one sample (see kMachineCells).
    struct Samples {
        std::vector<double> old, now;
    };
    std::vector<Samples> samples;
    std::vector<ChangeRow> rows;
    std::vector<double> changes;
    for (const std::string& name : common) {
        // Names in common are in both maps, so operator[] finds them here and adds nothing.
        Samples s{WorkerMedians(before.ticks[name]), WorkerMedians(after.ticks[name])};
        ChangeRow r;
        r.name = ShownLabel(name);
        r.oldTicks = Median(s.old);
        r.newTicks = Median(s.now);
        // The raw change gets no interval; the bounds are worked out below for the part beyond the
        // machine.
        r.change = Estimate{r.newTicks / r.oldTicks - 1, NAN, NAN};
        changes.push_back(r.change.median);
        samples.push_back(std::move(s));
        rows.push_back(std::move(r));
    }
    // With a single cell the median change would be that cell's own and would cancel it. Below
    // kMachineCells machine is therefore 0, and the median of beyond equals that of change.
    const bool shared = rows.size() >= kMachineCells;
    const double machine = shared ? Median(changes) : 0;
    if (shared) {
        out << "machine: the cells moved " << Fixed(machine * 100, 1)
            << " % together (their median change)"
            << (MachineMovedTooFar(machine) ? "" : "; each cell is judged beyond that") << "\n";
    }
    if (MachineMovedTooFar(machine)) {
        out << "warning: the machine moved more than " << Fixed(kMostMachineMove * 100, 0)
            << " %: the runs were taken on processors of other speeds, where each subject moves "
               "by its own amount; no cell is judged (measure the two by turns with ab)\n";
    }
    // Rows are judged in a second pass, since machine needs the change of every cell first.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ChangeRow& r = rows[i];
        // Old samples are moved by the machine's change before the tests. Old 100, new 132 and
        // machine 0.10 give scaled 110 and a change of 0.32, of which 1.32 / 1.10 - 1 = 0.20 is
        // beyond the machine.
        std::vector<double> scaled = samples[i].old;
        for (double& v : scaled) v *= 1 + machine;
        // The index i runs through common, samples and rows alike. The seed comes from the name as
        // saved, not from the label made for display.
        const Interval interval =
            BootstrapChange(scaled, samples[i].now, kCompareSeed ^ SeedOf(common[i]));
        const UTest u = MannWhitney(scaled, samples[i].now);
        r.beyond = Estimate{(1 + r.change.median) / (1 + machine) - 1, interval.low, interval.high};
        r.p = u.pValue;
        // The sizes passed are counts of workers, not of rounds.
        r.verdict = VerdictText(CompareVerdict(u.pValue, r.beyond.median, machine,
                                               samples[i].old.size(), samples[i].now.size()));
    }
    WriteChanges(out, CompareColumns(), rows);
    // Unmatched cells do not stop the comparison, but the exit code still tells a script that it
    // was incomplete.
    if (!onlyOld.empty() || !onlyNew.empty()) {
        err << "valbench-lab: cells in one file only, not compared:"
            << (onlyOld.empty() ? "" : " " + oldJson + ": " + Names(onlyOld) + ";")
            << (onlyNew.empty() ? "" : " " + newJson + ": " + Names(onlyNew) + ";") << "\n";
        return kExitUsage;
    }
    return kExitOk;
}

} // namespace lab
