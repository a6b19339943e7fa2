// The run's processes: the parent starts the workers one after another and gathers their
// rounds; a worker measures the plan and prints protocol lines.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plan.h"
#include "round.h"

namespace lab {

inline constexpr int kMinWorkerRounds = 2;

// The rounds of one worker, or of one of `ab`'s pairs, in a share of `share` seconds:
// `measure(round)` measures round 1, 2, ... (false: it failed, and no round follows); `seconds()`
// says how long ago the share began, a start-up before the first round included. Another round
// begins only while one as long as the last would end within the share, and kMinWorkerRounds
// are measured however long they take. false when `measure` failed.
template <class Seconds, class Measure>
bool MeasureRoundsWithin(double share, Seconds seconds, Measure measure) {
    for (int round = 1;; ++round) {
        const double begun = seconds();
        if (!measure(round)) return false;
        const double ended = seconds();
        if (round >= kMinWorkerRounds && ended + (ended - begun) > share) return true;
    }
}

// How long the lab waits for a line of a worker (or of a build asked for its version or plan)
// before it takes it for stalled, stops it and fails. A paced worker's step is one visit to a
// cell, milliseconds, and a plain worker writes a line a round, a tenth of a second or so; the
// longest wait is a worker's start (its clock measurements and its warm-up round, a second or
// two under Wine on a busy machine, more with --scaling's hundreds of cells).
inline constexpr double kWorkerSilence = 60;

struct WorkerOptions {
    double seconds = 10; // the whole run's; 0: each worker runs the fewest rounds
    int processes = 10;
    std::uint64_t seed = 1;
    bool noCounters = false;
    int cpu = -1;                    // a paced worker: the processor it stays on, -1 for any
    double silence = kWorkerSilence; // a worker silent this long is stopped
};

// Runs `program` (empty: this program) with `arguments` and hands each line it writes to
// `onLine`, without its end; its standard input stays open and empty. Its exit code; -1 when it
// cannot start; kStalled when it wrote no whole line for `silence` seconds and was stopped, with
// `why` saying so.
inline constexpr int kStalled = -2;
int RunLinesWithin(const std::string& program, const std::vector<std::string>& arguments,
                   double silence, const std::function<void(const std::string&)>& onLine,
                   std::string& why);

// A worker: the same plan as the parent, a round it throws away, then rounds within its share
// of the time (MeasureRoundsWithin), each on the processors in the fast state
// (KeepOnFastProcessors, before every round). Everything goes to standard output as protocol
// lines.
int RunWorker(const Plan& plan, const WorkerOptions& o, int worker);
// KeepOnFastProcessors for this process, from `current` (empty: look through them all), with
// the lowest reading so far in `lowest`; returns the processors it is on, the fastest first
// after a look (none, and no move, with fewer than two processors).
std::vector<int> MoveToFastProcessors(const std::vector<int>& processors,
                                      const std::vector<int>& current, double& lowest);
// ChooseProcessorForPair for this process: the processor for an `ab` pair, this process left
// where it may run; -1 for none.
int ProcessorForPair(const std::vector<int>& processors);

// A paced worker, for `ab`: it measures only when told, a step a line on standard input, and
// answers each step with one line, so that the parent can run the workers of two builds by
// turns, cell by cell, without either measuring while the other does:
//   at its start  the worker line, the warm-up round, then "ready"
//   "round R"     begins round R (its first clock probe), then "begun"
//   "cell C"      visits cell C in it once more (its round keeps the smallest), then "measured"
//   "end"         ends the round (the canary, the second probe), then the round's line
// It ends at the end of its input; anything else gives one line on standard error and exit 2.
// Given a processor, it stays on it: the parent puts both workers of a pair on one, because on
// a shared VM how fast a processor runs is a state of that processor, and moves on its own
// (docs/lab.md, "Why five visits").
int RunPacedWorker(const Plan& plan, const WorkerOptions& o, int worker);
inline constexpr const char* kPacedReady = "ready";
inline constexpr const char* kPacedBegun = "begun";
inline constexpr const char* kPacedMeasured = "measured";

// One worker process: `program` (empty: this program itself) with `arguments` and
// "--worker N", its protocol lines into `gathered`, `onLine` called after each. false, with
// `why`, when it fails, says something that is no protocol line, or says nothing for `silence`
// seconds (then it is stopped).
bool RunWorkerProcess(const std::string& program, std::vector<std::string> arguments, int worker,
                      double silence, Gathered& gathered, const std::function<void()>& onLine,
                      std::string& why);

// The parent: starts the workers with `arguments` (the parent's own, so they make the same
// plan) one after another, gathers their rounds, shows a progress bar on a terminal. It starts
// no further worker once another, as long as those before, would end the run more than
// kOverrunShare beyond its time; but it runs kMinWorkers at least. false, with the message
// printed, when a worker fails or says another plan than `planDigest` (PlanDigest of the
// parent's).
inline constexpr int kMinWorkers = 2;
// How far beyond its time a run may go without a word: each worker's share does not hold the
// start of its process, so the workers end a little past their time. The parent starts no
// worker that would take the run further (RunWorkers), and a run that will go further whatever
// it does (its fewest rounds are longer) says so before it starts (estimate.h).
inline constexpr double kOverrunShare = 0.1;

// The seconds the workers have of a run of `asked` seconds, `used` of which the parent took
// before them (reading and checking the inputs, the forecast): --time is the whole run's, so a
// large corpus file takes its reading out of the workers' time, not on top of it. Never none
// (0 would mean the fewest rounds of --quick): with no time left, each worker runs its fewest
// rounds and the parent kMinWorkers of them.
inline constexpr double kLeastWorkersSeconds = 1e-3;
inline double WorkersSeconds(double asked, double used) {
    return asked <= 0 ? asked : std::max(asked - used, kLeastWorkersSeconds);
}
bool RunWorkers(const WorkerOptions& o, const std::vector<std::string>& arguments,
                const std::string& planDigest, Gathered& gathered);
// Whether every gathered worker said the plan of `digest`; false, with `why`, for the first
// that did not.
bool SamePlan(const Gathered& gathered, const std::string& digest, std::string& why);

// The bar on standard error when it is a terminal: the share of `seconds` gone since `start`.
class Progress {
  public:
    explicit Progress(double seconds);
    void Show() const;
    void Done() const;

  private:
    double seconds_;
    bool shown_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace lab
