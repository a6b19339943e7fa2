// JSON in Google Benchmark's layout: `context`, then per cell one "iteration" entry per round
// (as it writes repetitions, so its compare tool can test them) and the "aggregate" with our
// figures as flat numbers, which its tools read as counters.
#include <cmath>

#include <nlohmann/json.hpp>

#include "columns.h"
#include "reporter.h"

namespace lab {

namespace {

// How the timed code was built, in Google Benchmark's words, which its readers take to say
// whether asserts ran: "debug" without NDEBUG (the sanitized builds), "release" with it.
#ifdef NDEBUG
constexpr const char* kBuildType = "release";
#else
constexpr const char* kBuildType = "debug";
#endif

} // namespace

#ifndef VALBENCH_VERSION
// The version in the context when the build defines none.
#define VALBENCH_VERSION "unknown"
#endif

namespace {

// JSON has no NaN or infinity, so a figure that is not finite becomes null: 1.5 stays 1.5, NAN
// gives null. Readers can then tell a missing figure from a zero.
nlohmann::json Number(double v) {
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

// Builds the whole document in json_ and writes it in Finish, so the stream gets nothing before
// then. ReportContext must come first: it creates the benchmarks array and keeps the context that
// ReportCell needs.
class JsonReporter final : public Reporter {
  public:
    explicit JsonReporter(std::ostream& out) : out_(out) {}

    void ReportContext(const LabReport& r) override {
        const Context& c = r.context;
        // ReportCell is not handed the report, so the context is copied for it: it needs the
        // rounds, the TSC rate, the simulated flag and the choice of columns.
        context_ = c;
        // Made an array from the start, so that a machine with no known caches gives [] and not
        // null.
        nlohmann::json caches = nlohmann::json::array();
        for (const CacheInfo& cache : c.caches) {
            caches.push_back({{"type", cache.type},
                              {"level", cache.level},
                              {"size", cache.size},
                              {"num_sharing", cache.numSharing}});
        }
        // This assignment replaces the whole context object, so the keys that depend on the kind
        // of run are added after it. The TSC rate is rounded to whole MHz: 2.4996e9 Hz gives 2500.
        json_["context"] = {
            {"date", c.date},
            {"host_name", c.hostName},
            {"executable", "valbench-lab"},
            {"num_cpus", c.numCpus},
            {"mhz_per_cpu", static_cast<long long>(std::llround(c.tscHz / 1e6))},
            {"cpu_scaling_enabled", c.cpuScalingEnabled},
            {"caches", caches},
            {"library_build_type", kBuildType},
            {"json_schema_version", 1},
            {"valbench_version", VALBENCH_VERSION},
            {"cpu", c.cpuModel},
            {"hypervisor", c.hypervisor},
            {"invariant_tsc", c.invariantTsc},
            {"inputs", c.inputs},
            {"seed", c.seed},
            {"processes", c.processes},
            {"planned_processes", c.plannedProcesses},
            {"rounds", c.rounds},
            {"ticks_per_cycle", c.ticksPerCycle},
            {"tick_step", c.tickStep},
            {"clock_moved_rounds", c.movedRounds},
            {"pairs", c.pairs},
            {"quiet_pairs", c.quietPairs},
            {"quiet_percent", c.quietPercent},
            {"counters", c.counters ? "hardware" : "estimate"},
            {"counters_why", c.countersWhy},
            {"ticks", "time-stamp counter ticks per call; real_time is ticks over the measured "
                      "TSC rate"},
            {"warnings", r.warnings}};
        // The state probes belong to timed runs, so a simulated run lacks these keys altogether.
        // In a timed run that read no probe, fastestState is NaN and is written as null.
        if (!c.simulated) {
            nlohmann::json& j = json_["context"];
            j["state_fastest_cycles"] = Number(c.fastestState);
            j["state_probed_rounds"] = c.probedRounds;
            j["state_fast_rounds"] = c.fastRounds;
            j["ratios_from"] = c.ratiosFromFast ? "fast rounds" : "every round";
        }
        // Overwrites the "counters" and "ticks" set above, which describe a timed run, and then
        // adds the simulator's own keys.
        if (c.simulated) {
            nlohmann::json& j = json_["context"];
            j["counters"] = "simulated";
            j["ticks"] = "none: each cell's block was counted once under the simulator, not timed";
            j["simulated"] = true;
            j["simulator"] = c.simulator;
            j["simulated_caches"] = c.simulatedCaches;
            j["simulated_cycles"] = CycleEstimateText();
        }
        // Lets a run without cells still write an empty list under this key.
        json_["benchmarks"] = nlohmann::json::array();
    }

    // A simulated cell's one entry of the kind "iteration": the block's counts, whole.
    nlohmann::json SimulatedIteration(const CellResult& cell) const {
        // The times are null because nothing was timed. The counts are for the block and not per
        // call: 5000 instructions with 100 iterations mean 50 per call, a division left to the
        // reader.
        const SimulatedCounts& n = cell.simulated;
        return {{"name", cell.name},
                {"run_name", cell.name},
                {"run_type", "iteration"},
                {"repetitions", 1},
                {"repetition_index", 0},
                {"threads", 1},
                {"iterations", cell.calls},
                {"real_time", nullptr},
                {"cpu_time", nullptr},
                {"time_unit", "ns"},
                {"worker", 0},
                {"simulated", true},
                {"simulated_block_instructions", n.instructions},
                {"simulated_block_l1_misses", n.l1Misses},
                {"simulated_block_ll_misses", n.llMisses},
                {"simulated_block_branches", n.branches},
                {"simulated_block_mispredicts", n.mispredicts}};
    }

    void ReportCell(const CellResult& cell) override {
        nlohmann::json& benchmarks = json_["benchmarks"];
        if (context_.simulated) benchmarks.push_back(SimulatedIteration(cell));
        // Every round, with the canary's ticks of that round.
        int index = 0;
        // The index numbers the entries from 0 in the order of cell.rounds, while "repetitions" is
        // the run's count of all rounds. Both times come from the same ticks, so cpu_time repeats
        // real_time. The baseline's ticks and the state probe may be NaN and pass through Number
        // to become null.
        for (const CellResult::RoundValue& round : cell.rounds) {
            benchmarks.push_back({{"name", cell.name},
                                  {"run_name", cell.name},
                                  {"run_type", "iteration"},
                                  {"repetitions", context_.rounds},
                                  {"repetition_index", index++},
                                  {"threads", 1},
                                  {"iterations", cell.calls},
                                  {"real_time", Number(Nanoseconds(round.ticks))},
                                  {"cpu_time", Number(Nanoseconds(round.ticks))},
                                  {"time_unit", "ns"},
                                  {"ticks", round.ticks},
                                  {"cycles", round.cycles},
                                  {"worker", round.worker},
                                  {"canary", round.canary},
                                  {"baseline_ticks", Number(round.baselineTicks)},
                                  {"quiet", round.quiet},
                                  {"state_cycles", Number(round.stateCycles)},
                                  {"fast", round.fast}});
        }
        // The name gets the suffix "_median", while run_name stays the cell's own name and so ties
        // this entry to the iterations above. The times are null when the TSC rate is not known.
        nlohmann::json aggregate = {{"name", cell.name + "_median"},
                                    {"run_name", cell.name},
                                    {"run_type", "aggregate"},
                                    {"aggregate_name", "median"},
                                    {"repetitions", context_.rounds},
                                    {"threads", 1},
                                    {"iterations", cell.calls},
                                    {"real_time", Number(Nanoseconds(cell.ticks.median))},
                                    {"cpu_time", Number(Nanoseconds(cell.ticks.median))},
                                    {"time_unit", "ns"},
                                    {"subject", cell.subject},
                                    {"inputs", cell.inputs},
                                    {"family", cell.family},
                                    {"baseline", cell.baseline}};
        // Unlike the HTML table, this loop does not skip counter columns when the run had no
        // counters: the key stays, and a NaN figure is written as null.
        for (const Column& col : Columns(context_)) {
            if (col.label) {
                aggregate[col.key] = col.label(cell);
                continue;
            }
            const Estimate e = col.get(cell);
            aggregate[col.key] = Number(e.median);
            // A column with the key k then gives three numbers: k for the median, k_low and
            // k_high.
            if (col.interval) {
                aggregate[std::string(col.key) + "_low"] = Number(e.low);
                aggregate[std::string(col.key) + "_high"] = Number(e.high);
            }
        }
        benchmarks.push_back(std::move(aggregate));
    }

    // The one place that writes to the stream. The text is complete before any of it goes out, and
    // its strings must be valid UTF-8, or dump throws.
    void Finish(const LabReport& r) override {
        // An array even when it stays empty, so a run with no wrong answers says [] and not null.
        nlohmann::json failures = nlohmann::json::array();
        for (const WrongAnswer& f : r.failures) {
            failures.push_back({{"cell", f.cell}, {"input", f.input}, {"why", f.why}});
        }
        json_["failures"] = failures;
        json_["skipped"] = r.skipped;
        out_ << json_.dump(2) << "\n";
    }

  private:
    // Ticks over ticks per second gives seconds, then nanoseconds: 250 ticks at 2.5e9 Hz are 100
    // ns. Without a rate the result is NAN, which the callers pass through Number, so the file
    // says null.
    double Nanoseconds(double ticks) const {
        return context_.tscHz > 0 ? ticks / context_.tscHz * 1e9 : NAN;
    }

    std::ostream& out_;
    Context context_;
    nlohmann::json json_;
};

} // namespace

std::unique_ptr<Reporter> MakeJsonReporter(std::ostream& out) {
    return std::make_unique<JsonReporter>(out);
}

} // namespace lab
