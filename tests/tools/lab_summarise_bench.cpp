// How long Summarise takes on a large run: every subject on "27959" and the cost against length
// (the cells of `--scaling`), ten workers of twenty rounds, each round with its baselines beside.
// A benchmark, not a test: it prints the time of each of five summaries.
//   lab_summarise_bench [ROUNDS_PER_WORKER]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/real_services.h"
#include "tools/lab/stats/random.h"
#include "tools/lab/summary/summarise.h"

using namespace lab;

int main(int argc, char** argv) {
    const int perWorker = argc > 1 ? std::atoi(argv[1]) : 20;
    std::vector<const Subject*> subjects;
    for (const Subject& s : Subjects<valbench::RealServices>()) subjects.push_back(&s);
    std::vector<InputSet> sets{TextSet("27959")};
    for (InputSet& s : ScalingSets()) sets.push_back(std::move(s));
    const Plan plan = MakePlan(std::move(sets), subjects, rows::kVal);
    Gathered g;
    SplitMix64 random{1};
    const int workers = 10;
    for (int w = 0; w < workers; ++w) {
        g.workers.push_back({.worker = w, .tscHz = 2.5e9});
        for (int i = 0; i < perWorker; ++i) {
            Round r{.worker = w, .round = i + 1, .ticksPerCycle = 1.05};
            for (std::size_t c = 0; c < plan.cells.size(); ++c) {
                const double noise = 1 + static_cast<double>(random.Below(1000)) / 10000;
                r.ticks.push_back(static_cast<double>(20 + c % 50) * noise);
                r.beside.push_back(plan.cells[c].baseline >= 0 ? 30 * noise : 0);
            }
            g.rounds.push_back(r);
        }
    }
    RunSetting context;
    context.plannedProcesses = workers;
    context.seed = 1;
    std::printf("%zu cells, %zu rounds\n", plan.cells.size(), g.rounds.size());
    for (int k = 0; k < 5; ++k) {
        const auto start = std::chrono::steady_clock::now();
        const LabReport report = Summarise(plan, g, context);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("summary %d: %.3f s (%zu cells)\n", k + 1, s, report.cells.size());
    }
    return 0;
}
