/*
 * Compares two builds of the lab and writes the change of each cell. RunAb and RunSimulatedAb both
 * start with PlansAgree, since the figures of both sides are read against this program's plan.
 * RunAb then has RunPairs fill one Gathered per side, and AbChanges joins them by worker and round
 * into ratios, intervals and verdicts; RunSimulatedAb runs each side's worker and compares the
 * counts. Both print the changes before WriteSides saves JSON, so a failed write still leaves the
 * table on the output.
 */
#include "ab.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/files.h"
#include "simulated_changes.h"
#include "tools/lab/exit_codes.h"
#include "tools/lab/report/format.h"
#include "tools/lab/report/reporter.h"
#include "tools/lab/run/pairs.h"
#include "tools/lab/summary/summarise.h"
#include "tools/lab/verdict/verdict.h"

using namespace valbench;

namespace lab {

namespace {

// Each worker's median ticks of a cell over its rounds, by worker.
std::map<int, double> WorkerMedians(const Gathered& g, std::size_t cell) {
    std::map<int, std::vector<double>> ticks;
    for (const Round& r : g.rounds) {
        // NaN fails this test as well as zero. A worker without a reading of the cell gets no
        // entry, so Median is not asked for the middle of nothing.
        if (r.ticks.at(cell) > 0) ticks[r.worker].push_back(r.ticks.at(cell));
    }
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
    // The pointers lead into g.rounds, so g has to outlive the map and stay unchanged.
    for (const Round& r : g.rounds) rounds[{r.worker, r.round}] = &r;
    return rounds;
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
            // Both sides a reading (a round without one keeps NaN).
            if (b == newRounds.end() || !(a->ticks.at(c) > 0) || !(b->second->ticks.at(c) > 0))
                continue;
            byPair[key.first].push_back(b->second->ticks.at(c) / a->ticks.at(c));
        }
        WorkerSamples ratios;
        std::vector<double> differences;
        for (const auto& [pair, values] : byPair) {
            ratios.push_back(values);
            // One difference per pair of workers, so a pair with many rounds counts once in the
            // sign test. Ratios 1.02, 1.03 and 1.07 give 0.03.
            differences.push_back(Median(values) - 1);
        }
        // These medians give the two tick columns and the counter's share below. The change itself
        // comes from the paired ratios, so it need not equal newTicks / oldTicks - 1.
        const std::map<int, double> a = WorkerMedians(old, c), b = WorkerMedians(now, c);
        AbCell cell;
        cell.name = plan.cells[c].name;
        cell.oldTicks = Median(Values(a));
        cell.newTicks = Median(Values(b));
        // Mixing in the name gives a cell the same resampling seed wherever it stands in the plan.
        Estimate r = EstimateOf(ratios, seed ^ SeedOf(cell.name));
        // Each side's reading is good to one step of the counter, shared by the block's calls.
        const double calls = static_cast<double>(plan.cells[c].Data().Calls());
        // The ticks are per call but the step is per block, hence the product with calls. With a
        // step of 32, 1000 calls, and 100 and 110 ticks, this is 0.00032 + 0.00029, about 0.0006.
        const double relative = step / (cell.oldTicks * calls) + step / (cell.newTicks * calls);
        // A side without a usable median makes this infinite or NaN; the bounds then stay as they
        // are.
        if (std::isfinite(relative)) {
            r.low -= r.median * relative;
            r.high += r.median * relative;
        }
        // From here on the figures are changes about 0 instead of ratios about 1. The widening had
        // to come first, as it scales with the ratio.
        cell.change = Estimate{r.median - 1, r.low - 1, r.high - 1};
        cell.p = SignTestP(differences);
        cell.verdict = VerdictText(AbVerdict(cell.change));
        cells.push_back(cell);
    }
    return cells;
}

namespace {

// The same plan in this program and in both builds, or their figures are of other things. Each
// build makes its plan natively, so each has checked its own answers. kExitOk; else one line on
// `err`, and the exit code: kExitUsage when they differ, PlanOf's when a build cannot say.
int PlansAgree(const AbSides& sides, const Plan& plan, const std::vector<std::string>& arguments,
               double silence, std::ostream& err) {
    std::vector<std::string> mine;
    for (const Cell& cell : plan.cells) mine.push_back(cell.name);
    for (const std::string& lab : {sides.oldLab, sides.newLab}) {
        std::vector<std::string> theirs;
        std::string why;
        if (const int code = PlanOf(lab, arguments, silence, theirs, why); code != kExitOk) {
            err << "valbench-lab: " << why << "\n";
            return code;
        }
        // Order counts too, because a cell's ticks are looked up by its index in the plan.
        if (theirs != mine) {
            // Finds the first difference. If mine is a, b, c and theirs is a, b, then i stops at 2
            // and the line says that cell 3 is (none) there and c here.
            std::size_t i = 0;
            while (i < mine.size() && i < theirs.size() && mine[i] == theirs[i]) ++i;
            err << "valbench-lab: " << lab << " plans other cells: cell " << i + 1 << " is "
                << (i < theirs.size() ? theirs[i] : "(none)") << " there and "
                << (i < mine.size() ? mine[i] : "(none)") << " here\n";
            return kExitUsage;
        }
    }
    return kExitOk;
}

// Each side's run as JSON, where asked for.
int WriteSides(const AbSides& sides, const LabReport& old, const LabReport& now,
               std::ostream& err) {
    // A failed write sets the code without leaving the loop, so the other side's file is still
    // tried.
    int code = kExitOk;
    for (const auto& [path, report] : {std::pair{sides.oldJson, &old}, {sides.newJson, &now}}) {
        std::string why;
        if (path.empty()) continue;
        if (!platform::WriteFileWhole(path, Rendered(MakeJsonReporter, *report), why)) {
            err << "valbench-lab: cannot write " << path << ": " << why << "\n";
            code = kExitOutput;
        }
    }
    return code;
}

} // namespace

int RunSimulatedAb(const AbSides& sides, const Plan& plan,
                   const std::vector<std::string>& arguments,
                   const std::vector<std::string>& workerArguments, const RunSetting& setting,
                   std::ostream& out, std::ostream& err) {
    if (const int code = PlansAgree(sides, plan, arguments, kWorkerSilence, err); code != kExitOk)
        return code;
    LabReport reports[2];
    const std::string* labs[2] = {&sides.oldLab, &sides.newLab};
    // Both sides must succeed before anything goes to out; a failure prints its line on err alone.
    for (int side = 0; side < 2; ++side) {
        SimulatedRun run;
        std::string why;
        if (!RunSimulated(*labs[side], workerArguments, run, why)) {
            err << "valbench-lab: the simulated worker of " << *labs[side] << " failed (" << why
                << ")\n";
            return kExitWorker;
        }
        if (!SummariseSimulated(plan, run, setting, reports[side], why)) {
            err << "valbench-lab: " << *labs[side] << ": " << why << "\n";
            return kExitWorker;
        }
    }
    out << "A/B of " << sides.oldLab << " (old) and " << sides.newLab << " (new), simulated: "
        << "each cell's block counted once in each build under " << reports[1].context.simulator
        << "\n";
    PrintSimulatedChanges(out, SimulatedChanges(reports[0].cells, reports[1].cells));
    return WriteSides(sides, reports[0], reports[1], err);
}

int RunAb(const AbSides& sides, const Plan& plan, const WorkerOptions& run,
          const std::vector<std::string>& arguments, const RunSetting& setting, std::ostream& out,
          std::ostream& err) {
    if (const int code = PlansAgree(sides, plan, arguments, run.silence, err); code != kExitOk)
        return code;
    Gathered old, now;
    std::string why;
    if (!RunPairs({sides.oldLab, sides.newLab}, plan, run, arguments, old, now, why)) {
        err << "valbench-lab: " << why << "\n";
        return kExitWorker;
    }

    out << "A/B of " << sides.oldLab << " (old) and " << sides.newLab << " (new): " << run.processes
        << " pairs of workers measuring by turns, cell by cell; seed " << run.seed << "\n";
    WriteChanges(out, AbColumns(), AbChanges(plan, old, now, run.seed));
    // The table needs no Summarise, so that work is done just for a JSON file.
    if (sides.oldJson.empty() && sides.newJson.empty()) return kExitOk;
    return WriteSides(sides, Summarise(plan, old, setting), Summarise(plan, now, setting), err);
}

} // namespace lab
