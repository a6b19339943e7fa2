// What the reports show: a run's context, its cells with their figures, and what went wrong.
// Plain data, made by the lab from its plan and its rounds; the reporters only read it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lab/stats/counts.h"
#include "tools/lab/stats/statistics.h"
#include "tools/lab/stats/stats.h"

namespace lab {

struct CacheInfo {
    std::string type;
    int level = 0;
    long long size = 0;
    int numSharing = 0;
};

// What is known of a run before it runs: the machine it runs on and what it was asked.
struct RunSetting {
    std::string date; // ISO 8601
    std::string hostName;
    std::string cpuModel;
    bool hypervisor = false;
    bool invariantTsc = false;
    int numCpus = 0;
    bool cpuScalingEnabled = false;
    std::vector<CacheInfo> caches;
    std::string inputs; // what was read
    std::uint64_t seed = 0;
    int plannedProcesses = 0; // the workers asked for
};

// A run's description for the reports: its setting and what its rounds found. Made in one place
// (summary/context.h) from the setting and the rounds; the reporters only read it.
struct Context : RunSetting {
    double tscHz = 0;
    int processes = 0; // the workers that ran; fewer than planned when the time was used up
    int rounds = 0;    // all rounds the workers ran
    double ticksPerCycle = 0;
    double tickStep = 1; // the counter's step, median over the workers
    int movedRounds = 0;
    int pairs = 0;           // cells' rounds with a baseline beside them, over the run's cells
    int quietPairs = 0;      // those quiet enough to count towards the ratios
    double quietPercent = 0; // quiet: the baseline within this much of its median
    // The processor's state (RoundStates): the fastest level of the state probes in cycles (NaN:
    // none read), the rounds probed and those of them fast, and whether the ratios come from
    // those alone.
    double fastestState = NAN;
    int probedRounds = 0;
    int fastRounds = 0;
    bool ratiosFromFast = false;
    double fastStatePercent = 0; // fast: the probe within this much of the lowest
    bool counters = false;
    std::string countersWhy;
    // A simulated run: every cell counted once under the simulator, nothing timed.
    bool simulated = false;
    std::string simulator;       // "callgrind-3.19.0"
    std::string simulatedCaches; // the caches it modelled
};

// Cells of the cost against length are drawn, not listed: their axis and length.
enum class LengthAxis { kNone, kIntegerDigits, kDecimalDigits };

struct CellResult {
    std::string name;
    std::string subject;
    std::string inputs; // the input set's name
    std::string family; // "integer", "decimal", "formatting"
    bool writes = false;
    bool ours = false;
    LengthAxis axis = LengthAxis::kNone;
    int length = 0;
    std::size_t calls = 0;       // per block
    bool cold = false;           // walked in a new order each trial (a corpus), or hot (repeated)
    double megabytesPerSecond{}; // a reader's text bytes per second over 10^6; NaN for writers
    Estimate ticks{};            // per call
    Estimate cycles{};           // per call, estimated from the clock probe
    Estimate ratio{};            // paired, to the baseline cell; NaN without one
    std::string baseline;        // that cell's name
    double counterCycles{};      // per call from the core's counters; NaN without them
    double instructions{};       // per call; NaN without counters
    // A simulated run's counts of one run of the block (`calls` calls); the ratio is then that
    // of the simulated cycles, with no interval. A timed run has none.
    SimulatedCounts simulated{};
    double SimulatedPerCall(std::uint64_t count) const {
        return calls == 0 ? NAN : static_cast<double>(count) / static_cast<double>(calls);
    }
    double SimulatedCyclesPerCall() const {
        return calls == 0 ? NAN : EstimatedCycles(simulated) / static_cast<double>(calls);
    }
    std::array<double, kStatisticCount> statistics{}; // kStatistics of the ticks
    struct RoundValue {
        int worker;
        double ticks;
        double cycles;
        double canary;        // the canary's ticks in that round
        double baselineTicks; // its baseline's beside it (NaN for a cell without one)
        bool quiet;           // that pair counts towards the ratio
        double stateCycles;   // the round's state probe (NaN: none)
        bool fast;            // the round was in the fast state
    };
    std::vector<RoundValue> rounds; // every round, for the JSON

    double Statistic(StatisticId id) const { return statistics[id]; }
};

// Cells a person reads in a table: all but the cost against length, which has hundreds and is
// a chart. The data outputs (CSV, JSON) carry every cell.
inline bool ShownInTables(const CellResult& cell) {
    return cell.axis == LengthAxis::kNone;
}

// One cell's change between two saved runs (`compare`) or two builds measured by turns (`ab`).
struct ChangeRow {
    std::string name;
    double oldTicks = 0, newTicks = 0; // each side's median of its workers' medians
    Estimate change{};                 // new / old - 1; `ab`: with its 95 % interval
    Estimate beyond{};   // `compare`: the change beyond the machine's, with its interval
    double p = 1;        // the test's two-sided p
    std::string verdict; // as VerdictText gives it
};

// One cell's change between two simulated runs of one plan (`ab --simulate`, `compare`): the
// counts per call on each side and their change, exact (counts repeat from run to run, so there
// is no interval), with the verdict on them.
struct SimulatedChange {
    std::string name;
    double oldCycles, newCycles;             // simulated cycles per call
    double oldInstructions, newInstructions; // per call
    double change;                           // of the simulated cycles: new / old - 1
    double instructionsChange;
    std::string verdict; // as VerdictText gives it
};

struct WrongAnswer {
    std::string cell;
    std::string input;
    std::string why;
};

struct LabReport {
    Context context;
    std::vector<CellResult> cells;
    std::vector<WrongAnswer> failures;
    std::vector<std::string> skipped;
    std::vector<std::string> warnings;
};

} // namespace lab
