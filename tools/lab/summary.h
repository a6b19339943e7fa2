// From the workers' rounds to the figures a reader gets: per cell the median ticks and core
// cycles per call with their 95 % intervals, the spread within and between workers, the paired
// ratio to the baseline with its interval, and the warnings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"
#include "run.h"
#include "stats.h"

namespace lab {
using namespace ::valbench;

struct WorkerInfo {
    int worker;
    double tscHz;
    bool counters;       // the core's counters could be read
    std::string why;     // why not
    double tickStep = 1; // the time-stamp counter's step, in ticks (MeasureTickStep)
};

// What the parent gathered from its workers, and the one-line protocol they speak: a line per
// worker, then a line per round, JSON each.
struct Gathered {
    std::vector<WorkerInfo> workers;
    std::vector<Round> rounds;
};

// The rounds the figures come from: the quieter half by the canary (its time at most the
// median of the run's). A busy neighbour, a cache-hungry process or a throttled core slows the
// canary with everything else; rounds it slowed are dropped for every cell alike, so a run in
// a calm spell and one in a busy spell report the same figures.
Gathered QuietRounds(const Gathered& gathered);
// The canary time at or below which a round counts as quiet.
double QuietCut(const Gathered& gathered);

std::string WorkerLine(const WorkerInfo& info);
std::string RoundLine(const Round& round);
// Adds what the line says; false with `why` when it is no line of the protocol.
bool ReadWorkerLine(const std::string& line, Gathered& into, std::string& why);

struct Estimate {
    double median;
    double low; // 95 % interval
    double high;
};

struct CellResult {
    std::string name;
    std::string subject;
    std::string set;
    Family family;
    bool ours;
    std::size_t calls;           // per block
    Estimate ticks;              // per call
    Estimate cycles;             // per call, estimated from the clock probe
    Spread spread;               // of the ticks
    Estimate ratio;              // paired, to the baseline cell; NaN without one
    std::string baseline;        // that cell's name
    double counterCycles;        // per call from the core's counters; NaN without them
    double instructions;         // per call; NaN without counters
    WorkerSamples ticksByWorker; // the quiet rounds, which the figures come from
    WorkerSamples cyclesByWorker;
    struct RoundValue {
        int worker;
        double ticks;
        double cycles;
        bool quiet;
    };
    std::vector<RoundValue> rounds; // every round, for the JSON
};

struct CacheInfo {
    std::string type;
    int level;
    long long size;
    int numSharing;
};

struct Context {
    std::string date; // ISO 8601
    std::string hostName;
    std::string cpuModel;
    bool hypervisor = false;
    bool invariantTsc = false;
    int numCpus = 0;
    double tscHz = 0;
    bool cpuScalingEnabled = false;
    std::vector<CacheInfo> caches;
    std::string inputs; // what was read
    std::uint64_t seed = 0;
    int processes = 0;
    int rounds = 0;      // all rounds the workers ran
    int quietRounds = 0; // those the figures come from
    double ticksPerCycle = 0;
    double tickStep = 1; // the counter's step, median over the workers
    int movedRounds = 0;
    bool counters = false;
    std::string countersWhy;
};

struct LabReport {
    Context context;
    std::vector<CellResult> cells;
    std::vector<Failure> failures;
    std::vector<std::string> skipped;
    std::vector<std::string> warnings;
};

inline constexpr double kIntervalWarningPercent = 5.0;
inline constexpr double kBetweenWithinFactor = 3.0;

// An estimate of the median with its 95 % interval: the wider of the two-level bootstrap and the
// t interval of the workers' medians.
Estimate EstimateOf(const WorkerSamples& samples, std::uint64_t seed);

// The counter's step over the gathered workers (their median; 1 without workers).
double TickStep(const Gathered& gathered);

// The paired ratio of cell a to cell b: in each round a's ticks over b's from that round, the
// median of those, and its interval (EstimateOf), widened by what one step of the counter in
// each cell's block can move the ratio.
Estimate PairedRatio(const Plan& plan, const Gathered& gathered, int processes, std::size_t a,
                     std::size_t b, std::uint64_t seed);

LabReport Summarise(const Plan& plan, const Gathered& gathered, Context context);

// The machine's description for the context: host, caches, CPU count, scaling governor.
void DescribeMachine(Context& context);

} // namespace lab
