/*
 * Measures a benchmark plan in child processes and gathers what they print. On the parent's side
 * control runs from RunWorkers through RunWorkerProcess to RunLinesWithin; each child's lines are
 * parsed into one shared Gathered, and the plan digests are compared after every child. On the
 * worker's side StartWorker's line comes first, then a warm-up numbered round 0, then rounds
 * numbered from 1. RunWorker decides by the clock when to stop, RunPacedWorker by what it reads on
 * standard input. Lines are flushed as they are finished, because the reader of a child gives it
 * up after too long a silence.
 */
#include "workers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "bench/real_services.h"
#include "measure.h"
#include "platform/console.h"
#include "platform/counters.h"
#include "platform/process.h"
#include "protocol.h"
#include "tools/lab/exit_codes.h"
#include "tools/lab/registry/corpus.h"

using namespace valbench;

namespace lab {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// "cell 12" for `step` "cell ": true, with 12 in `n`; digits only, as the parent writes them.
bool StepNumber(const std::string& line, const std::string& step, int& n) {
    // At most nine digits pass, so the largest number is 999,999,999 and the sum below cannot
    // overflow a 32-bit int. The step alone, with no digit after it, is refused too.
    if (line.compare(0, step.size(), step) != 0 || line.size() == step.size() ||
        line.size() > step.size() + 9) {
        return false;
    }
    // A bad digit further on leaves a partial number here, so `n` means something only when the
    // result is true.
    n = 0;
    for (std::size_t i = step.size(); i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        n = n * 10 + (line[i] - '0');
    }
    return true;
}

// A worker's start: the counter's rate and step, the core's counters opened if they can be, and
// the worker line that says so (not yet flushed).
WorkerInfo StartWorker(const Plan& plan, const WorkerOptions& o, int worker) {
    // The clock is measured before the counters are opened, since the initialisers run in the
    // order written.
    WorkerInfo info{.worker = worker,
                    .tscHz = MeasureTscHz<RealServices>(20),
                    .tickStep = MeasureTickStep<RealServices>(),
                    .plan = PlanDigest(plan)};
    // With counters turned off the call is skipped altogether. The flag then travels in `info`:
    // callers pass it to each round and close the counters only if it is set.
    info.counters = !o.noCounters && platform::OpenCoreCounters(info.why);
    if (o.noCounters) info.why = "turned off (--no-counters)";
    std::cout << WorkerLine(info) << "\n";
    return info;
}

} // namespace

// The choosing is left to KeepOnFastProcessors; this hands it the two real actions, moving this
// process and timing a probe. The caller must keep `lowest` between calls, or a later look has no
// earlier reading to compare with.
std::vector<int> MoveToFastProcessors(const std::vector<int>& processors,
                                      const std::vector<int>& current, double& lowest) {
    // In ticks: the processors share one counter and one clock, so the lowest reading is the
    // fastest state whatever the clock factor.
    return KeepOnFastProcessors(
        processors, current, lowest,
        [](const std::vector<int>& cpus) { return platform::StayOnProcessors(cpus); },
        [] { return ProbeStateCycles<RealServices>(1.0); });
}

// Unlike MoveToFastProcessors this carries nothing over from an earlier look: neither a current
// set nor a lowest reading goes in.
int ProcessorForPair(const std::vector<int>& processors) {
    return ChooseProcessorForPair(
        processors, [](const std::vector<int>& cpus) { return platform::StayOnProcessors(cpus); },
        [] { return ProbeStateCycles<RealServices>(1.0); });
}

int RunWorker(const Plan& plan, const WorkerOptions& o, int worker) {
    // The share of the time counts from here: the probes and the warm-up are part of it.
    const Clock::time_point start = Clock::now();
    // Where it may run, before it is kept on one processor.
    const std::vector<int> processors = platform::AllowedProcessors();
    const WorkerInfo info = StartWorker(plan, o, worker);
    // Sent before the warm-up, so that the parent's wait for a line starts anew instead of
    // covering both.
    std::cout << std::flush;
    // 10 s over 10 processes give each worker 1 s. A run of 0 s gives a share of 0, and
    // MeasureRoundsWithin then stops after its fewest rounds.
    const double share = o.seconds / o.processes;
    const Canary canary;
    // Infinity stands for no reading yet: any finite probe is lower.
    double lowest = INFINITY;
    std::vector<int> fast = MoveToFastProcessors(processors, {}, lowest);
    MeasureRound<RealServices>(plan, canary, o.seed, worker, 0, info.counters); // warm-up
    // With a share of 1 s, a start-up of 0.3 s and rounds of 0.2 s, round 3 ends at 0.9 s; a
    // fourth would end at 1.1 s, so three are measured. The result can be ignored because the
    // callback never reports a failure.
    MeasureRoundsWithin(
        share, [&] { return SecondsSince(start); },
        [&](int round) {
            // The look happens inside the timed callback, so its cost counts in the length of a
            // round when the next one is weighed up.
            fast = MoveToFastProcessors(processors, fast, lowest);
            const Round r =
                MeasureRound<RealServices>(plan, canary, o.seed, worker, round, info.counters);
            std::cout << RoundLine(r) << "\n" << std::flush;
            return true;
        });
    if (info.counters) platform::CloseCoreCounters();
    return kExitOk;
}

int RunPacedWorker(const Plan& plan, const WorkerOptions& o, int worker) {
    // Checked before StartWorker, so a worker that cannot stay on its processor writes no worker
    // line at all.
    if (o.cpu >= 0 && !platform::StayOnProcessor(o.cpu)) {
        std::cerr << "valbench-lab: worker " << worker << ": cannot stay on processor " << o.cpu
                  << "\n";
        return kExitUsage;
    }
    const WorkerInfo info = StartWorker(plan, o, worker);
    const Canary canary;
    MeasureRound<RealServices>(plan, canary, o.seed, worker, 0, info.counters); // warm-up
    std::cout << kPacedReady << "\n" << std::flush;
    Round r;
    std::vector<int> visits(plan.cells.size()); // of each cell in the round begun
    // `r` is a round in progress only while this is set; "cell" and "end" are refused otherwise.
    bool begun = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        // A line ended by a carriage return and a newline keeps the former after getline, and
        // "round 3" would then fail the digit check.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        int n = 0;
        // Round 0 is the warm-up's number, so "round 0" is refused. A new "round" before "end"
        // replaces the one begun, which is then never printed.
        if (StepNumber(line, "round ", n) && n > 0) {
            r = BeginRound<RealServices>(plan, worker, n, info.counters);
            visits.assign(plan.cells.size(), 0);
            begun = true;
            std::cout << kPacedBegun << "\n" << std::flush;
        } else if (begun && StepNumber(line, "cell ", n) &&
                   static_cast<std::size_t>(n) < plan.cells.size()) {
            const std::size_t c = static_cast<std::size_t>(n);
            // The visit's number goes in from 0 and is counted up afterwards: the second "cell 4"
            // of a round passes 1. StepNumber takes digits only, so the index cannot be negative.
            MeasureCell<RealServices>(plan, c, o.seed, visits[c]++, r);
            std::cout << kPacedMeasured << "\n" << std::flush;
        } else if (begun && line == "end") {
            EndRound<RealServices>(canary, r);
            begun = false;
            std::cout << RoundLine(r) << "\n" << std::flush;
        } else {
            // An empty line ends up here as well. At most 40 characters of the line are echoed.
            std::cerr << "valbench-lab: worker " << worker
                      << ": no step of the protocol: " << ShownText(line.substr(0, 40)) << "\n";
            return kExitUsage;
        }
    }
    if (info.counters) platform::CloseCoreCounters();
    return kExitOk;
}

// Asking for more than one second also keeps Show from dividing by zero.
Progress::Progress(double seconds)
    : seconds_(seconds), shown_(platform::StandardErrorIsTerminal() && seconds > 1),
      start_(Clock::now()) {}

void Progress::Show() const {
    if (!shown_) return;
    const double elapsed = SecondsSince(start_);
    // A run may go past its time; the cap keeps the bar at 30 marks and the count of blanks from
    // going negative. At 5 s of 10 it shows 15 marks, 50 % and 5 s left.
    const double done = std::min(1.0, elapsed / seconds_);
    const int bar = static_cast<int>(done * 30);
    std::fprintf(stderr, "\r[%s%s] %3.0f %%  %.0f s left ", std::string(bar, '#').c_str(),
                 std::string(30 - bar, ' ').c_str(), done * 100, std::max(0.0, seconds_ - elapsed));
}

void Progress::Done() const {
    // Sixty blanks cover the bar and its text, about fifty columns, and the last return leaves the
    // cursor at the line's start.
    if (shown_) std::fprintf(stderr, "\r%60s\r", "");
}

int RunLinesWithin(const std::string& program, const std::vector<std::string>& arguments,
                   double silence, const std::function<void(const std::string&)>& onLine,
                   std::string& why) {
    platform::LineChild child;
    if (!child.Start(program, arguments, why)) return -1;
    std::string line;
    for (;;) {
        // Each line starts the wait again, so `silence` limits the gap between lines and not the
        // child's whole running time.
        switch (child.ReadLineWithin(line, silence)) {
        case platform::LineChild::Read::kLine:
            onLine(line);
            break;
        case platform::LineChild::Read::kEnd:
            return child.Finish(why);
        case platform::LineChild::Read::kSilent: {
            // The reason is written after the stop, so it replaces whatever `why` held.
            child.Stop();
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", silence);
            why = std::string("said nothing for ") + seconds + " s: stopped";
            return kStalled;
        }
        }
    }
}

bool RunWorkerProcess(const std::string& program, std::vector<std::string> arguments, int worker,
                      double silence, Gathered& gathered, const std::function<void()>& onLine,
                      std::string& why) {
    arguments.push_back("--worker");
    arguments.push_back(std::to_string(worker));
    std::string bad;
    // A bad line does not stop the child: reading goes on to its end, and the last bad line's
    // reason is the one reported.
    auto take = [&](const std::string& line) {
        std::string wrong;
        if (!ReadWorkerLine(line, gathered, wrong)) bad = wrong;
        onLine();
    };
    const int code = RunLinesWithin(program, arguments, silence, take, why);
    if (code == kStalled) return false; // what it said before is beside the point
    if (code == 0 && bad.empty()) return true;
    // A bad line's reason goes before the child's own, and it fails the worker even when the exit
    // code is 0.
    why = "exit " + std::to_string(code) + ": " + (bad.empty() ? why : bad);
    return false;
}

bool SamePlan(const Gathered& gathered, const std::string& digest, std::string& why) {
    for (const WorkerInfo& w : gathered.workers) {
        if (w.plan == digest) continue;
        why = "planned other cells than this run (plan " + (w.plan.empty() ? "unsaid" : w.plan) +
              ", not " + digest + ")";
        return false;
    }
    return true;
}

bool RunWorkers(const WorkerOptions& o, const std::vector<std::string>& arguments,
                const std::string& planDigest, Gathered& gathered) {
    const Progress progress(o.seconds);
    const Clock::time_point start = Clock::now();
    // One after another: side by side they would disturb each other.
    for (int w = 0; w < o.processes; ++w) {
        // The average worker so far forecasts the next. In a 10 s run with two workers done after
        // 8 s, the third would end at 12 s, beyond the 11 s allowed, and is not started. The test
        // on kMinWorkers comes first, so the division never sees `w` at 0.
        const double elapsed = SecondsSince(start);
        // With no time (--quick), every worker, each of the fewest rounds.
        if (w >= kMinWorkers && o.seconds > 0 &&
            elapsed + elapsed / w > (1 + kOverrunShare) * o.seconds)
            break;
        // The plans are compared only once the process has succeeded, so a failed worker's own
        // reason is kept.
        std::string why;
        if (!RunWorkerProcess(
                "", arguments, w, o.silence, gathered, [&] { progress.Show(); }, why) ||
            !SamePlan(gathered, planDigest, why)) {
            // The bar is wiped first, or the message would start in the middle of its line.
            progress.Done();
            std::cerr << "valbench-lab: worker " << w << " failed (" << why << ")\n";
            return false;
        }
    }
    progress.Done();
    return true;
}

} // namespace lab
