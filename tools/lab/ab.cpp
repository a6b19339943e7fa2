#include "ab.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/files.h"
#include "platform/process.h"
#include "summarise.h"
#include "tools/lab/report/format.h"
#include "tools/lab/report/reporter.h"
#include "tools/lab/run/measure.h"
#include "tools/lab/run/protocol.h"

namespace lab {

namespace {

// What an executable plans for these options: its cells, one a line ("--print-plan").
bool PlanOf(const std::string& lab, std::vector<std::string> arguments,
            std::vector<std::string>& cells, std::string& why) {
    arguments.push_back("--print-plan");
    const int code = platform::RunReadingLines(
        lab, arguments, [&](const std::string& line) { cells.push_back(line); }, why);
    if (code == 0) return true;
    if (why.empty()) why = "exit " + std::to_string(code);
    why = "cannot read the plan of " + lab + " (" + why + ")";
    return false;
}

// Each worker's median ticks of a cell over its rounds, by worker.
std::map<int, double> WorkerMedians(const Gathered& g, std::size_t cell) {
    std::map<int, std::vector<double>> ticks;
    for (const Round& r : g.rounds) ticks[r.worker].push_back(r.ticks.at(cell));
    std::map<int, double> medians;
    for (const auto& [worker, values] : ticks) medians[worker] = Median(values);
    return medians;
}

std::vector<double> Values(const std::map<int, double>& m) {
    std::vector<double> v;
    for (const auto& [key, value] : m) v.push_back(value);
    return v;
}

// The rounds of one side by (worker, round).
std::map<std::pair<int, int>, const Round*> ByRound(const Gathered& g) {
    std::map<std::pair<int, int>, const Round*> rounds;
    for (const Round& r : g.rounds) rounds[{r.worker, r.round}] = &r;
    return rounds;
}

// One side's worker of a pair, spoken with a step at a time.
class PacedWorker {
  public:
    bool Start(const std::string& lab, std::vector<std::string> arguments, int worker,
               Gathered& into, std::string& why) {
        into_ = &into;
        arguments.insert(arguments.end(), {"--worker", std::to_string(worker), "--paced"});
        if (!child_.Start(lab, arguments, why)) return false;
        // Its worker line, then "ready" after the warm-up.
        std::string line;
        while (child_.ReadLine(line)) {
            if (line == kPacedReady) return true;
            if (!ReadWorkerLine(line, into, why)) return Failed(why);
        }
        return Failed(why);
    }

    // `step`, and its answer: `answer`, or for none the round's line, gathered.
    bool Step(const std::string& step, const char* answer, std::string& why) {
        std::string line;
        if (!child_.WriteLine(step) || !child_.ReadLine(line)) return Failed(why);
        if (answer != nullptr ? line == answer : ReadWorkerLine(line, *into_, why)) return true;
        if (answer != nullptr) why = "answered \"" + line.substr(0, 40) + "\" to " + step;
        return Failed(why);
    }

    bool Finish(std::string& why) {
        const int code = child_.Finish(why);
        if (code == 0) return true;
        why = "exit " + std::to_string(code) + (why.empty() ? "" : ": " + why);
        return false;
    }

  private:
    // The child's end, with its exit code, unless `why` already says what went wrong.
    bool Failed(std::string& why) {
        std::string ended;
        const int code = child_.Finish(ended);
        if (why.empty()) why = "exit " + std::to_string(code) + (ended.empty() ? "" : ": " + ended);
        return false;
    }

    platform::LineChild child_;
    Gathered* into_ = nullptr;
};

using Clock = std::chrono::steady_clock;

// One pair: the two builds' workers w, alive side by side on one processor but measuring by
// turns. Every visit of a round measures each cell on one side and at once on the other (which
// goes first alternates), so the two measurements of a cell lie a few milliseconds apart and
// whatever the machine does over seconds falls on both; each side keeps the smallest of its
// visits, as an ordinary round does. Rounds go on while the next would end within
// `seconds`.
bool RunPair(const AbSides& sides, const Plan& plan, const std::vector<std::string>& arguments,
             int w, std::uint64_t seed, double seconds, Gathered& old, Gathered& now,
             const Progress& progress, std::string& why) {
    const Clock::time_point start = Clock::now();
    PacedWorker workers[2];
    Gathered* into[2] = {&old, &now};
    const std::string* labs[2] = {&sides.oldLab, &sides.newLab};
    const char* names[2] = {"OLD", "NEW"};
    // Both on the processor the parent is on now: how fast a processor runs on a shared VM is a
    // state of that processor (its neighbours on the host), so two workers on two processors
    // would each measure another machine. Started one after the other: each start-up measures
    // the clock.
    std::vector<std::string> own = arguments;
    const int cpu = platform::CurrentProcessor();
    if (cpu >= 0) own.insert(own.end(), {"--cpu", std::to_string(cpu)});
    for (int k = 0; k < 2; ++k) {
        const int side = (w + k) % 2;
        if (!workers[side].Start(*labs[side], own, w, *into[side], why)) {
            why = std::string(names[side]) + " (" + why + ")";
            return false;
        }
    }
    auto step = [&](int side, const std::string& what, const char* answer) {
        if (workers[side].Step(what, answer, why)) return true;
        why = std::string(names[side]) + " (" + why + ")";
        return false;
    };
    for (int round = 1;; ++round) {
        const Clock::time_point begun = Clock::now();
        for (int side = 0; side < 2; ++side) {
            if (!step(side, "round " + std::to_string(round), kPacedBegun)) return false;
        }
        for (int visit = 0; visit < kVisits; ++visit) {
            const int draw = VisitDraw(round, visit);
            const std::vector<std::size_t> order = RoundOrder(plan.cells.size(), seed, w, draw);
            for (std::size_t k = 0; k < order.size(); ++k) {
                const int first = static_cast<int>((k + static_cast<std::size_t>(draw + w)) % 2);
                const std::string cell = "cell " + std::to_string(order[k]);
                if (!step(first, cell, kPacedMeasured) || !step(1 - first, cell, kPacedMeasured))
                    return false;
            }
        }
        for (int side = 0; side < 2; ++side) {
            if (!step(side, "end", nullptr)) return false;
        }
        progress.Show();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const double roundSeconds = std::chrono::duration<double>(Clock::now() - begun).count();
        if (round >= kMinWorkerRounds && elapsed + roundSeconds > seconds) break;
    }
    for (int side = 0; side < 2; ++side) {
        if (!workers[side].Finish(why)) {
            why = std::string(names[side]) + " (" + why + ")";
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<AbCell> AbChanges(const Plan& plan, const Gathered& old, const Gathered& now,
                              std::uint64_t seed) {
    const auto oldRounds = ByRound(old), newRounds = ByRound(now);
    const double step = std::max(TickStep(old), TickStep(now));
    std::vector<AbCell> cells;
    for (std::size_t c = 0; c < plan.cells.size(); ++c) {
        // The change of each round's pair, grouped by the pair of workers it came from.
        std::map<int, std::vector<double>> byPair;
        for (const auto& [key, a] : oldRounds) {
            const auto b = newRounds.find(key);
            if (b == newRounds.end() || a->ticks.at(c) <= 0) continue;
            byPair[key.first].push_back(b->second->ticks.at(c) / a->ticks.at(c));
        }
        WorkerSamples ratios;
        std::vector<double> differences;
        for (const auto& [pair, values] : byPair) {
            ratios.push_back(values);
            differences.push_back(Median(values) - 1);
        }
        const std::map<int, double> a = WorkerMedians(old, c), b = WorkerMedians(now, c);
        AbCell cell{plan.cells[c].name, Median(Values(a)), Median(Values(b)), {}, 1, "no change"};
        Estimate r = EstimateOf(ratios, seed ^ SeedOf(cell.name));
        // Each side's reading is good to one step of the counter, shared by the block's calls.
        const double calls = static_cast<double>(plan.cells[c].Data().Calls());
        const double relative = step / (cell.oldTicks * calls) + step / (cell.newTicks * calls);
        if (std::isfinite(relative)) {
            r.low -= r.median * relative;
            r.high += r.median * relative;
        }
        cell.change = Estimate{r.median - 1, r.low - 1, r.high - 1};
        cell.p = SignTestP(differences);
        // A verdict needs the whole interval on one side of no change, and a change of a size
        // worth telling.
        const bool apart = cell.change.low > 0 || cell.change.high < 0;
        if (apart && std::fabs(cell.change.median) >= kAbSmallestChange) {
            cell.verdict = cell.change.median < 0 ? "faster" : "slower";
        }
        cells.push_back(cell);
    }
    return cells;
}

int RunAb(const AbSides& sides, const Plan& plan, const WorkerOptions& run,
          const std::vector<std::string>& arguments, const Context& context, std::ostream& out,
          std::ostream& err) {
    // The same plan in this program and in both builds, or their figures are of other things.
    std::vector<std::string> mine;
    for (const Cell& cell : plan.cells) mine.push_back(cell.name);
    for (const std::string& lab : {sides.oldLab, sides.newLab}) {
        std::vector<std::string> theirs;
        std::string why;
        if (!PlanOf(lab, arguments, theirs, why)) {
            err << "valbench-lab: " << why << "\n";
            return 2;
        }
        if (theirs != mine) {
            std::size_t i = 0;
            while (i < mine.size() && i < theirs.size() && mine[i] == theirs[i]) ++i;
            err << "valbench-lab: " << lab << " plans other cells: cell " << i + 1 << " is "
                << (i < theirs.size() ? theirs[i] : "(none)") << " there and "
                << (i < mine.size() ? mine[i] : "(none)") << " here\n";
            return 2;
        }
    }
    Gathered old, now;
    const Progress progress(2 * run.seconds);
    for (int w = 0; w < run.processes; ++w) {
        std::string why;
        if (!RunPair(sides, plan, arguments, w, run.seed, 2 * run.seconds / run.processes, old, now,
                     progress, why)) {
            progress.Done();
            err << "valbench-lab: worker " << w << " of " << why << " failed\n";
            return 3;
        }
    }
    progress.Done();

    out << "A/B of " << sides.oldLab << " (old) and " << sides.newLab << " (new): " << run.processes
        << " pairs of workers measuring by turns, cell by cell; seed " << run.seed << "\n"
        << Pad("cell", 32) << PadLeft("old", 9) << PadLeft("new", 9) << PadLeft("change", 9)
        << PadLeft("95 % interval", 20) << PadLeft("p", 10) << "  verdict\n";
    for (const AbCell& c : AbChanges(plan, old, now, run.seed)) {
        char p[32], interval[64];
        std::snprintf(p, sizeof p, "%.2g", c.p);
        std::snprintf(interval, sizeof interval, "[%.1f, %.1f] %%", c.change.low * 100,
                      c.change.high * 100);
        out << Pad(c.name, 32) << PadLeft(Fixed(c.oldTicks, 1), 9)
            << PadLeft(Fixed(c.newTicks, 1), 9) << PadLeft(Fixed(c.change.median * 100, 1) + "%", 9)
            << PadLeft(interval, 20) << PadLeft(p, 10) << "  " << c.verdict << "\n";
    }
    int code = 0;
    for (const auto& [path, gathered] : {std::pair{sides.oldJson, &old}, {sides.newJson, &now}}) {
        std::string why;
        if (path.empty()) continue;
        const LabReport report = Summarise(plan, *gathered, context);
        if (!platform::WriteFileWhole(path, Rendered(MakeJsonReporter, report), why)) {
            err << "valbench-lab: cannot write " << path << ": " << why << "\n";
            code = 74;
        }
    }
    return code;
}

} // namespace lab
