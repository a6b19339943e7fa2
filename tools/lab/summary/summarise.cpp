#include "summarise.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

#include "context.h"
#include "warnings.h"

using namespace valbench;

namespace lab {

namespace {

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

LengthAxis AxisOf(const InputSet& set) {
    switch (set.kind) {
    case SetKind::kIntegerDigits:
        return LengthAxis::kIntegerDigits;
    case SetKind::kDecimalDigits:
        return LengthAxis::kDecimalDigits;
    default:
        return LengthAxis::kNone;
    }
}

// The workers' indices run below this: the size of a cell's samples by worker.
int WorkerSlots(const Gathered& g) {
    int slots = 0;
    for (const WorkerInfo& w : g.workers) slots = std::max(slots, w.worker + 1);
    for (const Round& r : g.rounds) slots = std::max(slots, r.worker + 1);
    return slots;
}

// A summary shares its cells among at most this many threads, and starts one for this many
// cells: a run of one text has 25, which one thread sums in milliseconds.
constexpr std::size_t kSummaryThreads = 8;
constexpr std::size_t kCellsPerThread = 64;

// A cell's result with what the plan says of it, and no figures yet.
CellResult Described(const Plan& plan, std::size_t c) {
    const Cell& cell = plan.cells[c];
    const InputSet& set = plan.sets[cell.set];
    CellResult r;
    r.name = cell.name;
    r.subject = cell.subject->name;
    r.inputs = set.Name();
    r.family = FamilyName(cell.subject->family);
    r.writes = cell.subject->direction == Direction::kWrites;
    r.ours = cell.subject->ours;
    r.axis = AxisOf(set);
    r.length = set.length;
    r.calls = cell.Data().Calls();
    r.cold = cell.cold;
    return r;
}

} // namespace

RoundStates StatesOf(const Gathered& g) {
    RoundStates states;
    std::vector<double> readings;
    for (const Round& x : g.rounds) {
        if (std::isfinite(x.stateCycles)) readings.push_back(x.stateCycles);
    }
    states.probed = static_cast<int>(readings.size());
    states.fastest = FastestLevel(readings);
    for (const Round& x : g.rounds) states.fast += RoundIsFast(x.stateCycles, states.fastest);
    states.fastOnly = FastRoundsCount(states.fast, states.probed);
    return states;
}

double BaselineTypical(const Plan& plan, const Gathered& g, std::size_t base,
                       const RoundStates& states) {
    std::vector<double> ticks;
    for (const Round& x : g.rounds) {
        if (!states.Counts(x)) continue;
        if (x.ticks.at(base) > 0) ticks.push_back(x.ticks.at(base));
        for (std::size_t c = 0; c < x.beside.size(); ++c) {
            if (plan.cells[c].baseline == static_cast<int>(base) && x.beside[c] > 0) {
                ticks.push_back(x.beside[c]);
            }
        }
    }
    return ticks.empty() ? NAN : Median(ticks);
}

PairInRound PairOf(const Plan& plan, const Round& x, std::size_t c, double typical,
                   const RoundStates& states) {
    const int base = plan.cells[c].baseline;
    if (base < 0) return {NAN, NAN, false};
    const std::size_t b = static_cast<std::size_t>(base);
    if (c == b) return {1, x.ticks.at(b), states.Counts(x)};
    const double beside = c < x.beside.size() && x.beside[c] > 0 ? x.beside[c] : x.ticks.at(b);
    return {beside > 0 ? x.ticks.at(c) / beside : NAN, beside,
            states.Counts(x) && PairIsQuiet(beside, typical)};
}

QuietCount CountQuietPairs(const Plan& plan, const Gathered& g) {
    QuietCount count;
    const RoundStates states = StatesOf(g);
    std::vector<double> typicals(plan.cells.size(), NAN);
    for (std::size_t c = 0; c < plan.cells.size(); ++c) {
        const int base = plan.cells[c].baseline;
        if (base < 0 || static_cast<std::size_t>(base) == c) continue;
        const std::size_t b = static_cast<std::size_t>(base);
        if (std::isnan(typicals[b])) typicals[b] = BaselineTypical(plan, g, b, states);
        for (const Round& x : g.rounds) {
            ++count.pairs;
            count.quiet += PairOf(plan, x, c, typicals[b], states).quiet;
        }
    }
    return count;
}

namespace {

// PairedRatio with the shared baseline's typical time given (any value when they share none).
Estimate PairedRatioWith(const Plan& plan, const Gathered& g, int processes, std::size_t a,
                         std::size_t b, std::uint64_t seed, double typical,
                         const RoundStates& states) {
    const int base = plan.cells[a].baseline;
    const bool shared = base >= 0 && base == plan.cells[b].baseline;

    const WorkerSamples ratios = ByWorker(g, processes, [&](const Round& r) {
        if (!shared) return r.ticks.at(b) > 0 ? r.ticks.at(a) / r.ticks.at(b) : NAN;
        // Both against the baseline measured beside each, on a quiet processor only.
        const PairInRound pa = PairOf(plan, r, a, typical, states),
                          pb = PairOf(plan, r, b, typical, states);
        return pa.quiet && pb.quiet ? pa.relative / pb.relative : NAN;
    });
    // No figure, and a warning says why, unless the quiet pairs make one.
    auto workersWith = [](const WorkerSamples& samples) {
        return std::count_if(samples.begin(), samples.end(),
                             [](const auto& w) { return !w.empty(); });
    };
    auto values = [](const WorkerSamples& samples) {
        std::size_t n = 0;
        for (const auto& w : samples) n += w.size();
        return static_cast<double>(n);
    };
    const WorkerSamples measured =
        ByWorker(g, processes, [&](const Round& r) { return r.ticks.at(a); });
    const auto quiet = workersWith(ratios);
    const auto ran = workersWith(measured);
    if (!RatioStands(static_cast<int>(quiet), static_cast<int>(ran), values(ratios),
                     values(measured)))
        return Estimate{NAN, NAN, NAN};
    Estimate e = EstimateOf(ratios, seed);
    // One step of the counter in either block's reading, relative to that block's ticks.
    auto blockTicks = [&](std::size_t c) {
        std::vector<double> ticks;
        for (const Round& r : g.rounds) ticks.push_back(r.ticks.at(c));
        return Median(ticks) * static_cast<double>(plan.cells[c].Data().Calls());
    };
    const double step = TickStep(g);
    const double relative = step / blockTicks(a) + step / blockTicks(b);
    if (a != b && std::isfinite(relative)) { // a cell against itself is 1 whatever its readings
        e.low -= e.median * relative;
        e.high += e.median * relative;
    }
    return e;
}

} // namespace

Estimate PairedRatio(const Plan& plan, const Gathered& g, int processes, std::size_t a,
                     std::size_t b, std::uint64_t seed) {
    const int base = plan.cells[a].baseline;
    const bool shared = base >= 0 && base == plan.cells[b].baseline;
    const RoundStates states = StatesOf(g);
    const double typical =
        shared ? BaselineTypical(plan, g, static_cast<std::size_t>(base), states) : 0;
    return PairedRatioWith(plan, g, processes, a, b, seed, typical, states);
}

LabReport Summarise(const Plan& plan, const Gathered& g, const RunSetting& setting) {
    LabReport report;
    for (const Failure& f : plan.failures) report.failures.push_back({f.subject, f.input, f.why});
    report.skipped = plan.skipped;
    const int processes = WorkerSlots(g);
    Context context = DescribeRun(setting, plan, g);
    const RoundStates states = StatesOf(g);

    // Each baseline's typical time once, not once for every cell beside it.
    std::vector<double> typicals(plan.cells.size(), NAN);
    for (const Cell& cell : plan.cells) {
        const std::size_t b = static_cast<std::size_t>(cell.baseline);
        if (cell.baseline >= 0 && std::isnan(typicals[b]))
            typicals[b] = BaselineTypical(plan, g, b, states);
    }
    // Cell c's figures: its own samples, from one walk of the rounds each, and its intervals.
    auto figures = [&](std::size_t c) {
        const Cell& cell = plan.cells[c];
        CellResult r = Described(plan, c);
        const WorkerSamples ticks =
            ByWorker(g, processes, [&](const Round& x) { return x.ticks.at(c); });
        const WorkerSamples cycles =
            ByWorker(g, processes, [&](const Round& x) { return x.ticks.at(c) / x.ticksPerCycle; });
        const double typical =
            cell.baseline >= 0 ? typicals[static_cast<std::size_t>(cell.baseline)] : NAN;
        for (const Round& x : g.rounds) {
            const PairInRound pair = PairOf(plan, x, c, typical, states);
            r.rounds.push_back({x.worker, x.ticks.at(c), x.ticks.at(c) / x.ticksPerCycle, x.canary,
                                pair.baseline, pair.quiet, x.stateCycles,
                                RoundIsFast(x.stateCycles, states.fastest)});
        }
        // Every estimate of a cell from its own seed: the same samples give the same intervals.
        const std::uint64_t cellSeed = context.seed ^ (0xA5A5A5A5ull * (c + 1));
        r.ticks = EstimateOf(ticks, cellSeed);
        r.cycles = EstimateOf(cycles, cellSeed);
        // A reading is good to one step of the counter, shared by the block's calls.
        const double stepPerCall = context.tickStep / static_cast<double>(r.calls);
        r.ticks.low -= stepPerCall;
        r.ticks.high += stepPerCall;
        r.cycles.low -= stepPerCall / context.ticksPerCycle;
        r.cycles.high += stepPerCall / context.ticksPerCycle;
        for (std::size_t s = 0; s < kStatisticCount; ++s) {
            r.statistics[s] = kStatistics[s].compute(ticks);
        }
        r.ratio = Estimate{NAN, NAN, NAN};
        if (cell.baseline >= 0) {
            r.ratio =
                PairedRatioWith(plan, g, processes, c, static_cast<std::size_t>(cell.baseline),
                                cellSeed, typical, states);
            r.baseline = plan.cells[static_cast<std::size_t>(cell.baseline)].name;
        }
        // Throughput of a reader, as file benchmarks give it: its texts' bytes over the time.
        r.megabytesPerSecond = NAN;
        if (cell.texts && context.tscHz > 0 && r.ticks.median > 0) {
            double bytes = 0;
            for (const LabText& t : cell.texts->texts())
                bytes += static_cast<double>(t.end - t.begin);
            const double perCall = bytes / static_cast<double>(cell.texts->texts().size());
            r.megabytesPerSecond = perCall / (r.ticks.median / context.tscHz) / 1e6;
        }
        r.counterCycles = r.instructions = NAN;
        if (context.counters) {
            std::vector<double> counted, instructions;
            for (const Round& x : g.rounds) {
                if (x.cycles.size() > c) {
                    counted.push_back(x.cycles[c]);
                    instructions.push_back(x.instructions[c]);
                }
            }
            r.counterCycles = Median(counted);
            r.instructions = Median(instructions);
        }
        return r;
    };
    // The cells on several threads (a large run's cells take seconds on one, nearly all of it
    // their bootstraps); each cell's figures come from its own seed, so they are the same
    // however the cells are shared out.
    report.cells.resize(plan.cells.size());
    const std::size_t threads = std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), kSummaryThreads), 1,
        plan.cells.size() / kCellsPerThread + 1);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t c; (c = next++) < plan.cells.size();) report.cells[c] = figures(c);
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    report.warnings = Warnings(context, report.cells);
    report.context = std::move(context);
    return report;
}

bool SummariseSimulated(const Plan& plan, const SimulatedRun& run, const RunSetting& setting,
                        LabReport& report, std::string& why) {
    report = LabReport{};
    for (const Failure& f : plan.failures) report.failures.push_back({f.subject, f.input, f.why});
    report.skipped = plan.skipped;
    std::map<std::string, const SimulatedCell*> counted;
    for (const SimulatedCell& cell : run.cells) counted[cell.name] = &cell;
    for (std::size_t c = 0; c < plan.cells.size(); ++c) {
        CellResult r = Described(plan, c);
        const auto it = counted.find(r.name);
        if (it == counted.end() || it->second->calls != r.calls) {
            why = "the simulated worker " +
                  std::string(it == counted.end() ? "did not count " : "counted other calls of ") +
                  r.name;
            return false;
        }
        r.simulated = it->second->counts;
        r.ticks = r.cycles = r.ratio = Estimate{NAN, NAN, NAN};
        r.statistics.fill(NAN);
        r.megabytesPerSecond = r.counterCycles = r.instructions = NAN;
        report.cells.push_back(std::move(r));
    }
    // The ratio of the simulated cycles to the baseline's: counts, so exact, with no interval.
    for (std::size_t c = 0; c < plan.cells.size(); ++c) {
        const int base = plan.cells[c].baseline;
        if (base < 0) continue;
        CellResult& r = report.cells[c];
        const CellResult& b = report.cells[static_cast<std::size_t>(base)];
        r.baseline = b.name;
        if (b.SimulatedCyclesPerCall() > 0)
            r.ratio.median = r.SimulatedCyclesPerCall() / b.SimulatedCyclesPerCall();
    }
    report.context = DescribeSimulatedRun(setting, run);
    return true;
}

} // namespace lab
