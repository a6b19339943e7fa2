/*
 * Holds both ends of a run. RunWorkers starts this program again once for each worker, waits for
 * it to end, and passes each line it prints to ReadWorkerLine, which gathers the results.
 * RunWorker is the other end: it prints one line about itself, then one line a round until its
 * time is used.
 */
#include "workers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "bench/real_services.h"
#include "platform/console.h"
#include "platform/counters.h"
#include "platform/process.h"
#include "tools/lab/run/measure.h"
#include "tools/lab/run/protocol.h"

using namespace valbench;

namespace lab {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int RunWorker(const Plan& plan, const WorkerOptions& o, int worker) {
    WorkerInfo info{.worker = worker,
                    .tscHz = MeasureTscHz<RealServices>(20),
                    .tickStep = MeasureTickStep<RealServices>()};
    info.counters = !o.noCounters && platform::OpenCoreCounters(info.why);
    if (o.noCounters) info.why = "turned off (--no-counters)";
    // Flushed, as each round is, so that the parent gets the line at once; its progress bar is
    // redrawn only when a line arrives.
    std::cout << WorkerLine(info) << "\n" << std::flush;
    const double share = o.seconds / o.processes;
    const Clock::time_point start = Clock::now();
    const Canary canary;
    // Round 0 is measured and dropped, but the clock already runs, so it uses up part of the
    // share.
    MeasureRound<RealServices>(plan, canary, o.seed, worker, 0, info.counters); // warm-up
    for (int round = 1;; ++round) {
        const Round r =
            MeasureRound<RealServices>(plan, canary, o.seed, worker, round, info.counters);
        std::cout << RoundLine(r) << "\n" << std::flush;
        // Tested after a round, and not before the third, so a short share can be overrun.
        if (round >= 3 && SecondsSince(start) >= share) break;
    }
    if (info.counters) platform::CloseCoreCounters();
    return 0;
}

bool RunWorkers(const WorkerOptions& o, const std::vector<std::string>& arguments,
                Gathered& gathered) {
    const bool progress = platform::StandardErrorIsTerminal() && o.seconds > 1;
    const Clock::time_point start = Clock::now();
    // One after another: side by side they would disturb each other.
    for (int w = 0; w < o.processes; ++w) {
        std::vector<std::string> args = arguments;
        args.push_back("--worker");
        args.push_back(std::to_string(w));
        std::string why, bad;
        const int code = platform::RunSelf(
            args,
            [&](const std::string& line) {
                // A bad line does not stop the worker; its reason is kept apart from `why` until
                // the worker has ended.
                if (!ReadWorkerLine(line, gathered, why)) bad = why;
                if (progress) {
                    const double elapsed = SecondsSince(start);
                    const double done = std::min(1.0, elapsed / o.seconds);
                    // 5 of 10 seconds fill 15 of 30 places; the cap at 1.0 keeps 30 - bar from
                    // going negative in an overrun.
                    const int bar = static_cast<int>(done * 30);
                    std::fprintf(stderr, "\r[%s%s] %3.0f %%  %.0f s left ",
                                 std::string(bar, '#').c_str(), std::string(30 - bar, ' ').c_str(),
                                 done * 100, std::max(0.0, o.seconds - elapsed));
                }
            },
            why);
        // A worker that exits with 0 still fails the run if one of its lines could not be read.
        if (code != 0 || !bad.empty()) {
            if (progress) std::fprintf(stderr, "\n");
            std::cerr << "valbench-lab: worker " << w << " failed (" << code
                      << "): " << (bad.empty() ? why : bad) << "\n";
            return false;
        }
    }
    if (progress) std::fprintf(stderr, "\r%60s\r", "");
    return true;
}

} // namespace lab
