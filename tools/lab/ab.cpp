#include "ab.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "platform/files.h"
#include "platform/process.h"
#include "summarise.h"
#include "tools/lab/report/format.h"
#include "tools/lab/report/reporter.h"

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

} // namespace

std::vector<AbCell> AbChanges(const Plan& plan, const Gathered& old, const Gathered& now,
                              std::uint64_t seed) {
    std::vector<AbCell> cells;
    for (std::size_t c = 0; c < plan.cells.size(); ++c) {
        const std::map<int, double> a = WorkerMedians(old, c), b = WorkerMedians(now, c);
        WorkerSamples ratios;
        std::vector<double> differences;
        for (const auto& [worker, ticks] : a) {
            const auto other = b.find(worker);
            if (other == b.end() || ticks <= 0) continue;
            ratios.push_back({other->second / ticks});
            differences.push_back(other->second / ticks - 1);
        }
        AbCell cell{plan.cells[c].name, Median(Values(a)), Median(Values(b)), {}, 1, "no change"};
        const Estimate r = EstimateOf(ratios, seed ^ SeedOf(cell.name));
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
        // Each pair in the other order from the last, so that going first favours neither.
        const bool oldFirst = w % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            const bool isOld = (side == 0) == oldFirst;
            std::string why;
            if (!RunWorkerProcess(
                    isOld ? sides.oldLab : sides.newLab, arguments, w, isOld ? old : now,
                    [&] { progress.Show(); }, why)) {
                progress.Done();
                err << "valbench-lab: worker " << w << " of " << (isOld ? "OLD" : "NEW")
                    << " failed (" << why << ")\n";
                return 3;
            }
        }
    }
    progress.Done();

    out << "A/B of " << sides.oldLab << " (old) and " << sides.newLab << " (new): " << run.processes
        << " pairs of workers, run alternately; seed " << run.seed << "\n"
        << Pad("cell", 32) << PadLeft("old", 9) << PadLeft("new", 9) << PadLeft("change", 9)
        << PadLeft("95 % interval", 20) << PadLeft("p", 10) << "  verdict\n";
    for (const AbCell& c : AbChanges(plan, old, now, run.seed)) {
        char p[32];
        std::snprintf(p, sizeof p, "%.2g", c.p);
        out << Pad(c.name, 32) << PadLeft(Fixed(c.oldTicks, 1), 9)
            << PadLeft(Fixed(c.newTicks, 1), 9) << PadLeft(Fixed(c.change.median * 100, 1) + "%", 9)
            << PadLeft("[" + Fixed(c.change.low * 100, 1) + ", " + Fixed(c.change.high * 100, 1) +
                           "] %",
                       20)
            << PadLeft(p, 10) << "  " << c.verdict << "\n";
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
