/*
 * Turns the rounds measured by the worker processes into a report. Workers and rounds travel as
 * single lines of JSON, which are written and read back here into one Gathered. Summarise then
 * keeps the quieter rounds, groups each cell's values by worker, estimates medians with intervals
 * and adds the ratio to the baseline, and from those figures derives the warnings. The discarded
 * rounds still appear in the report, marked as not quiet. The machine's description is gathered
 * separately into the Context, which Summarise completes and moves into the report.
 */
#include "summary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

using namespace valbench;

namespace lab {

namespace {

// The index in the result is the worker's number, so a worker without usable rounds leaves an
// empty list. Values that are not finite are dropped, which lets a caller return NAN to leave a
// round out.
WorkerSamples ByWorker(const Gathered& g, int processes, auto value) {
    WorkerSamples samples(static_cast<std::size_t>(processes));
    for (const Round& r : g.rounds) {
        const double v = value(r);
        if (std::isfinite(v) && r.worker >= 0 && r.worker < processes) {
            samples[static_cast<std::size_t>(r.worker)].push_back(v);
        }
    }
    return samples;
}

// Median 200 with an interval of 190 to 210 gives 5. A median of 0 gives 0 and so raises no
// warning; a NaN estimate gives NaN, which no threshold comparison accepts.
double HalfWidthPercent(const Estimate& e) {
    return e.median == 0 ? 0 : (e.high - e.low) / 2 / std::fabs(e.median) * 100;
}

std::string Percent(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", v);
    return text;
}

// A file that is missing or cannot be read gives an empty string, and the callers below take that
// as "not available here".
std::string ReadLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

} // namespace

// Each end is chosen on its own, so the two may come from different methods: a bootstrap of 98 to
// 103 and a t interval of 96 to 102 give 96 to 103.
Estimate EstimateOf(const WorkerSamples& samples, std::uint64_t seed) {
    const Interval b = BootstrapMedian(samples, seed);
    const Interval t = WorkerTInterval(samples);
    return Estimate{PooledMedian(samples), std::min(b.low, t.low), std::max(b.high, t.high)};
}

// Without workers the step is taken as 1, the same default that ReadWorkerLine uses for a line
// without one.
double TickStep(const Gathered& g) {
    std::vector<double> steps;
    for (const WorkerInfo& w : g.workers) steps.push_back(w.tickStep);
    return steps.empty() ? 1 : Median(steps);
}

// Take the cut from all rounds. On rounds already filtered the median would be lower, and would no
// longer agree with the filter.
double QuietCut(const Gathered& g) {
    std::vector<double> canaries;
    for (const Round& r : g.rounds) canaries.push_back(r.canary);
    return Median(canaries);
}

Gathered QuietRounds(const Gathered& g) {
    const double cut = QuietCut(g);
    Gathered quiet{g.workers, {}};
    for (const Round& r : g.rounds) {
        // Rounds equal to the cut stay, so at least half of them survive: canaries 10, 11 and 15
        // cut at 11 and keep two, and equal canaries keep everything. The workers are copied
        // whole, even one that loses all its rounds.
        if (r.canary <= cut) quiet.rounds.push_back(r);
    }
    return quiet;
}

// dump without an indent writes no line breaks and escapes those inside strings, so a record stays
// on one line. The keys must match those in ReadWorkerLine, where a misspelt one would silently
// read as its default.
std::string WorkerLine(const WorkerInfo& info) {
    return nlohmann::json{{"type", "worker"},     {"worker", info.worker},
                          {"tsc_hz", info.tscHz}, {"counters", info.counters},
                          {"why", info.why},      {"tick_step", info.tickStep}}
        .dump();
}

std::string RoundLine(const Round& r) {
    nlohmann::json j{{"type", "round"},      {"worker", r.worker},    {"round", r.round},
                     {"f", r.ticksPerCycle}, {"moved", r.clockMoved}, {"q", r.canary},
                     {"t", r.ticks}};
    // The counter values are left out when there are none; the reader then gives empty vectors,
    // and Summarise skips such a round in the counter medians.
    if (!r.cycles.empty()) {
        j["c"] = r.cycles;
        j["i"] = r.instructions;
    }
    return j.dump();
}

bool ReadWorkerLine(const std::string& line, Gathered& into, std::string& why) {
    // With false as the third argument a syntax error gives a discarded value instead of an
    // exception, so stray output of a worker ends in why and a false return.
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("type")) {
        why = "not a worker line: " + line.substr(0, 80);
        return false;
    }
    if (j["type"] == "worker") {
        into.workers.push_back(WorkerInfo{j.value("worker", 0), j.value("tsc_hz", 0.0),
                                          j.value("counters", false), j.value("why", ""),
                                          j.value("tick_step", 1.0)});
        return true;
    }
    // Any type other than "worker" is read as a round. The values stand in the order of Round's
    // members, not of the keys in RoundLine, which is why the canary comes last.
    Round r{j.value("worker", 0),
            j.value("round", 0),
            j.value("f", 1.0),
            j.value("moved", false),
            j.value("t", std::vector<double>{}),
            j.value("c", std::vector<double>{}),
            j.value("i", std::vector<double>{}),
            j.value("q", 0.0)};
    into.rounds.push_back(std::move(r));
    return true;
}

Estimate PairedRatio(const Plan& plan, const Gathered& g, int processes, std::size_t a,
                     std::size_t b, std::uint64_t seed) {
    const WorkerSamples ratios = ByWorker(g, processes, [&](const Round& r) {
        // Dividing within a round cancels what slowed both cells alike in it. A zero reading of b
        // has no ratio, and the NAN makes ByWorker drop that round.
        return r.ticks.at(b) > 0 ? r.ticks.at(a) / r.ticks.at(b) : NAN;
    });
    Estimate e = EstimateOf(ratios, seed);
    // One step of the counter in either block's reading, relative to that block's ticks.
    auto blockTicks = [&](std::size_t c) {
        // Ticks are stored per call, but the counter was read once around a whole block, so its
        // step has to be set against the ticks of all the block's calls.
        std::vector<double> ticks;
        for (const Round& r : g.rounds) ticks.push_back(r.ticks.at(c));
        return Median(ticks) * static_cast<double>(plan.cells[c].Data().Calls());
    };
    const double step = TickStep(g);
    // The two relative errors add up as the worst case. A step of 2 against blocks of 200 and 400
    // ticks gives 0.01 + 0.005 = 0.015, so a ratio of 0.5 is widened by 0.0075 on each side. A
    // block of 0 ticks makes the sum infinite, and the widening is skipped.
    const double relative = step / blockTicks(a) + step / blockTicks(b);
    if (a != b && std::isfinite(relative)) { // a cell against itself is 1 whatever its readings
        e.low -= e.median * relative;
        e.high += e.median * relative;
    }
    return e;
}

LabReport Summarise(const Plan& plan, const Gathered& all, Context context) {
    const Gathered g = QuietRounds(all);
    // This is the cut QuietRounds used, so the quiet mark on each reported round agrees with the
    // rounds behind the figures.
    const double cut = QuietCut(all);
    LabReport report;
    report.failures = plan.failures;
    report.skipped = plan.skipped;
    const int processes = context.processes;
    const std::uint64_t seed = context.seed;

    context.rounds = static_cast<int>(all.rounds.size());
    context.quietRounds = static_cast<int>(g.rounds.size());
    std::vector<double> factors, rates;
    for (const Round& r : g.rounds) {
        factors.push_back(r.ticksPerCycle);
        // Counts among the quiet rounds only, as the warning below says, and starts from the value
        // the caller passed in.
        if (r.clockMoved) ++context.movedRounds;
    }
    for (const WorkerInfo& w : g.workers) rates.push_back(w.tscHz);
    context.ticksPerCycle = Median(factors);
    context.tickStep = TickStep(g);
    context.tscHz = Median(rates);
    // Counters count as available only if there is a worker and each worker had them, since one
    // without would leave gaps in the cells. Of several reasons the last one is kept.
    context.counters = !g.workers.empty();
    for (const WorkerInfo& w : g.workers) {
        context.counters = context.counters && w.counters;
        if (!w.counters) context.countersWhy = w.why;
    }

    for (std::size_t c = 0; c < plan.cells.size(); ++c) {
        const Cell& cell = plan.cells[c];
        CellResult r;
        r.name = cell.name;
        r.subject = cell.subject->name;
        r.set = plan.sets[cell.set].name;
        r.family = cell.subject->family;
        r.ours = cell.subject->ours;
        r.calls = cell.Data().Calls();
        r.ticksByWorker = ByWorker(g, processes, [&](const Round& x) { return x.ticks.at(c); });
        // Each round is converted with its own factor before the median, so rounds run at
        // different core speeds become comparable: 300 ticks at 1.5 ticks per cycle are 200
        // cycles.
        r.cyclesByWorker =
            ByWorker(g, processes, [&](const Round& x) { return x.ticks.at(c) / x.ticksPerCycle; });
        // Takes every round, quiet or not, so a reader of the report can see what the filter
        // removed.
        for (const Round& x : all.rounds) {
            r.rounds.push_back(
                {x.worker, x.ticks.at(c), x.ticks.at(c) / x.ticksPerCycle, x.canary <= cut});
        }
        // Every estimate of a cell from its own seed: the same samples give the same intervals.
        const std::uint64_t cellSeed = seed ^ (0xA5A5A5A5ull * (c + 1));
        // The seed uses c + 1, so the first cell's differs from the run's seed as well. Ticks,
        // cycles and the ratio of one cell share it.
        r.ticks = EstimateOf(r.ticksByWorker, cellSeed);
        r.cycles = EstimateOf(r.cyclesByWorker, cellSeed);
        // A reading is good to one step of the counter, shared by the block's calls.
        const double stepPerCall = context.tickStep / static_cast<double>(r.calls);
        // With a step of 20 ticks and 1000 calls in a block, each end moves by 0.02 ticks. For the
        // cycles the same step is divided by the run's median factor.
        r.ticks.low -= stepPerCall;
        r.ticks.high += stepPerCall;
        r.cycles.low -= stepPerCall / context.ticksPerCycle;
        r.cycles.high += stepPerCall / context.ticksPerCycle;
        r.spread = WorkerSpread(r.ticksByWorker);
        // NaN stands for "no baseline", which a negative index means; the ratio warning tests for
        // it with isfinite.
        r.ratio = Estimate{NAN, NAN, NAN};
        if (cell.baseline >= 0) {
            r.ratio = PairedRatio(plan, g, processes, c, static_cast<std::size_t>(cell.baseline),
                                  cellSeed);
            r.baseline = plan.cells[static_cast<std::size_t>(cell.baseline)].name;
        }
        r.counterCycles = r.instructions = NAN;
        if (context.counters) {
            std::vector<double> cycles, instructions;
            for (const Round& x : g.rounds) {
                // Guards against rounds whose counter list is empty or too short. The instructions
                // are indexed under the same test, so both lists must have the same length.
                if (x.cycles.size() > c) {
                    cycles.push_back(x.cycles[c]);
                    instructions.push_back(x.instructions[c]);
                }
            }
            r.counterCycles = Median(cycles);
            r.instructions = Median(instructions);
        }
        report.cells.push_back(std::move(r));
    }

    // What a careful reader must know before trusting the figures.
    std::vector<std::string>& w = report.warnings;
    if (!context.invariantTsc) {
        w.push_back("no invariant TSC: ticks are not a fixed rate; compare the core cycles");
    }
    if (context.hypervisor) {
        w.push_back("running under a hypervisor: other guests share the cores, and the TSC may "
                    "be the host's");
    }
    if (context.movedRounds > 0) {
        w.push_back("the core clock moved within " + std::to_string(context.movedRounds) + " of " +
                    std::to_string(context.quietRounds) + " quiet" +
                    " rounds (probes more than 3 % apart): ticks of those rounds mix two speeds");
    }
    int lengthCells = 0, wideLengthCells = 0;
    for (const CellResult& r : report.cells) {
        const double half = HalfWidthPercent(r.ticks);
        // The cost against length has hundreds of cells: one line for all of them.
        if (IsLengthSet(r.set)) {
            ++lengthCells;
            if (half > kIntervalWarningPercent) ++wideLengthCells;
            // Skips the ratio and spread warnings too: a length cell adds to the two counts and
            // nothing else.
            continue;
        }
        if (half > kIntervalWarningPercent) {
            w.push_back(r.name + ": the 95 % interval is +-" + Percent(half) +
                        ", wider than +-5 %: too few rounds, or a busy machine");
        }
        if (std::isfinite(r.ratio.median) && HalfWidthPercent(r.ratio) > kIntervalWarningPercent) {
            w.push_back(r.name + ": the ratio's 95 % interval is +-" +
                        Percent(HalfWidthPercent(r.ratio)) + ", wider than +-5 %");
        }
        // Both limits must be passed, so neither a tiny spread nor a generally noisy cell warns.
        // Between 2.4 % and within 0.5 % warns, as 2.4 is above 1.5; within 0.9 % does not, as the
        // limit is then 2.7. One process has no spread between workers.
        if (processes > 1 && r.spread.betweenPercent > 1.0 &&
            r.spread.betweenPercent > kBetweenWithinFactor * r.spread.withinPercent) {
            w.push_back(r.name + ": spread between workers " + Percent(r.spread.betweenPercent) +
                        " is much larger than within them (" + Percent(r.spread.withinPercent) +
                        "): the machine's state moved between processes");
        }
    }
    if (wideLengthCells > 0) {
        w.push_back(std::to_string(wideLengthCells) + " of " + std::to_string(lengthCells) +
                    " cells of the cost against length have a 95 % interval wider than +-5 %: "
                    "give the run more --time");
    }
    // The move comes last because the warnings above still read the context.
    report.context = std::move(context);
    return report;
}

// The files are those of Linux. Elsewhere they read as empty, so the host name falls back to the
// environment and then to "unknown", and the cache list stays empty. numCpus can be 0, which the
// standard library returns when it cannot tell.
void DescribeMachine(Context& context) {
    context.numCpus = static_cast<int>(std::thread::hardware_concurrency());
    context.hostName = ReadLine("/proc/sys/kernel/hostname");
    if (context.hostName.empty()) {
        const char* name = std::getenv("COMPUTERNAME");
        context.hostName = name ? name : "unknown";
    }
    const std::string governor = ReadLine("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    // A governor that cannot be read counts as no scaling; any other than "performance" counts as
    // scaling.
    context.cpuScalingEnabled = !governor.empty() && governor != "performance";
    for (int i = 0; i < 8; ++i) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i);
        const std::string level = ReadLine(dir + "/level");
        // The cache directories are numbered without gaps, so the first one without a level ends
        // the search.
        if (level.empty()) break;
        std::string size = ReadLine(dir + "/size");
        // atoll stops at the unit letter: "32K" gives 32, then 32768 bytes. A size without K or M
        // is taken as bytes.
        long long bytes = std::atoll(size.c_str());
        if (!size.empty() && size.back() == 'K') bytes *= 1024;
        if (!size.empty() && size.back() == 'M') bytes *= 1024 * 1024;
        const std::string shared = ReadLine(dir + "/shared_cpu_list");
        // The list names the CPUs that share the cache. "0,8" has one comma and gives 2; the range
        // "0-7" has none and gives 7 - 0 + 1 = 8; a single number or an empty line stays at 1.
        int sharing = 1;
        for (char ch : shared) sharing += ch == ',' ? 1 : 0;
        const std::size_t dash = shared.find('-');
        if (dash != std::string::npos && shared.find(',') == std::string::npos) {
            sharing = std::atoi(shared.c_str() + dash + 1) - std::atoi(shared.c_str()) + 1;
        }
        const std::string type = ReadLine(dir + "/type");
        context.caches.push_back(CacheInfo{type, std::atoi(level.c_str()), bytes, sharing});
    }
}

} // namespace lab
