#include "pairs.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "measure.h"
#include "platform/process.h"
#include "protocol.h"
#include "tools/lab/exit_codes.h"
#include "tools/lab/registry/corpus.h"

using namespace valbench;

namespace lab {

namespace {

// One side's worker of a pair, spoken with a step at a time.
class PacedWorker {
  public:
    bool Start(const std::string& lab, std::vector<std::string> arguments, int worker,
               double silence, Gathered& into, std::string& why) {
        into_ = &into;
        silence_ = silence;
        arguments.insert(arguments.end(), {"--worker", std::to_string(worker), "--paced"});
        if (!child_.Start(lab, arguments, why)) return false;
        // Its worker line, then "ready" after the warm-up.
        std::string line;
        while (Next(line, why)) {
            if (line == kPacedReady) return true;
            if (!ReadWorkerLine(line, into, why)) return Failed(why);
        }
        return Failed(why);
    }

    // `step`, and its answer: `answer`, or for none the round's line, gathered.
    bool Step(const std::string& step, const char* answer, std::string& why) {
        std::string line;
        if (!child_.WriteLine(step) || !Next(line, why)) return Failed(why);
        if (answer != nullptr ? line == answer : ReadWorkerLine(line, *into_, why)) return true;
        if (answer != nullptr) {
            why = "answered \"" + ShownText(line.substr(0, 40)) + "\" to " + step;
        }
        return Failed(why);
    }

    bool Finish(std::string& why) {
        const int code = child_.Finish(why);
        if (code == 0) return true;
        why = "exit " + std::to_string(code) + (why.empty() ? "" : ": " + why);
        return false;
    }

  private:
    // Its next line; false at its end, or when it said nothing for the stated time (then it is
    // stopped, and `why` says so).
    bool Next(std::string& line, std::string& why) {
        switch (child_.ReadLineWithin(line, silence_)) {
        case platform::LineChild::Read::kLine:
            return true;
        case platform::LineChild::Read::kEnd:
            return false;
        case platform::LineChild::Read::kSilent:
            child_.Stop();
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", silence_);
            why = std::string("said nothing for ") + seconds + " s: stopped";
            return false;
        }
        return false;
    }

    // The child's end, with its exit code, unless `why` already says what went wrong: then it is
    // stopped, since a child that speaks no protocol may never end on its own.
    bool Failed(std::string& why) {
        if (!why.empty()) {
            child_.Stop();
            return false;
        }
        std::string ended;
        const int code = child_.Finish(ended);
        why = "exit " + std::to_string(code) + (ended.empty() ? "" : ": " + ended);
        return false;
    }

    platform::LineChild child_;
    Gathered* into_ = nullptr;
    double silence_ = kWorkerSilence;
};

using Clock = std::chrono::steady_clock;

// One pair: the two builds' workers w, alive side by side on one processor but measuring by
// turns. Every visit of a round measures each cell on one side and at once on the other (which
// goes first alternates), so the two measurements of a cell lie a few milliseconds apart and
// whatever the machine does over seconds falls on both; each side keeps the smallest of its
// visits, as an ordinary round does. Its rounds keep within `seconds` as a worker's keep within
// its share.
bool RunPair(const PairLabs& labs, const Plan& plan, const std::vector<std::string>& arguments,
             const std::vector<int>& processors, int w, std::uint64_t seed, double seconds,
             double silence, Gathered& old, Gathered& now, const Progress& progress,
             std::string& why) {
    const Clock::time_point start = Clock::now();
    PacedWorker workers[2];
    Gathered* into[2] = {&old, &now};
    const std::string names[2] = {"OLD (" + ShownLabel(labs.oldLab) + ")",
                                  "NEW (" + ShownLabel(labs.newLab) + ")"};
    // Both on one processor: how fast a processor runs on a shared VM is a state of that
    // processor (its neighbours on the host), so two workers on two processors would each
    // measure another machine. The one in the fastest state now, as a plain worker chooses
    // before each of its rounds (where the system does not say, the one the parent is on).
    // Started one after the other: each start-up measures the clock.
    std::vector<std::string> own = arguments;
    const int chosen = ProcessorForPair(processors);
    const int cpu = chosen >= 0 ? chosen : platform::CurrentProcessor();
    if (cpu >= 0) own.insert(own.end(), {"--cpu", std::to_string(cpu)});
    for (int k = 0; k < 2; ++k) {
        const int side = (w + k) % 2;
        if (!workers[side].Start(side == 0 ? labs.oldLab : labs.newLab, own, w, silence,
                                 *into[side], why)) {
            why = names[side] + " failed: " + why;
            return false;
        }
    }
    auto step = [&](int side, const std::string& what, const char* answer) {
        if (workers[side].Step(what, answer, why)) return true;
        why = names[side] + " failed: " + why;
        return false;
    };
    const auto measureRound = [&](int round) {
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
        return true;
    };
    const auto elapsed = [&] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    if (!MeasureRoundsWithin(seconds, elapsed, measureRound)) return false;
    for (int side = 0; side < 2; ++side) {
        if (!workers[side].Finish(why)) {
            why = names[side] + " failed: " + why;
            return false;
        }
    }
    return true;
}

} // namespace

// What an executable plans for these options: its cells, one a line ("--print-plan"). It must
// be a lab first, as its --version says: another program could print anything for the plan.
int PlanOf(const std::string& lab, std::vector<std::string> arguments, double silence,
           std::vector<std::string>& cells, std::string& why) {
    std::vector<std::string> said;
    const int version = RunLinesWithin(
        lab, {"--version"}, silence, [&](const std::string& line) { said.push_back(line); }, why);
    if (version == -1 || version == kStalled) {
        why = "cannot run " + lab + " (" + why + ")";
        return version == kStalled ? kExitWorker : kExitUsage;
    }
    if (version != 0 || said.empty() || said[0].rfind("valbench-lab ", 0) != 0) {
        why = lab + " is not a valbench-lab executable (its --version " +
              (said.empty() ? std::string("says nothing") : "says \"" + said[0] + "\"") + ")";
        return kExitUsage;
    }
    arguments.push_back("--print-plan");
    const int code = RunLinesWithin(
        lab, arguments, silence, [&](const std::string& line) { cells.push_back(line); }, why);
    if (code == 0) return kExitOk;
    if (why.empty()) why = "exit " + std::to_string(code);
    why = "cannot read the plan of " + lab + " (" + why + ")";
    return code == kStalled ? kExitWorker : kExitUsage;
}

bool RunPairs(const PairLabs& labs, const Plan& plan, const WorkerOptions& run,
              const std::vector<std::string>& arguments, Gathered& old, Gathered& now,
              std::string& why) {
    const Progress progress(2 * run.seconds);
    const std::vector<int> processors = platform::AllowedProcessors(); // before the parent moves
    for (int w = 0; w < run.processes; ++w) {
        if (!RunPair(labs, plan, arguments, processors, w, run.seed,
                     2 * run.seconds / run.processes, run.silence, old, now, progress, why)) {
            progress.Done();
            why = "worker " + std::to_string(w) + " of " + why;
            return false;
        }
    }
    progress.Done();
    return true;
}

} // namespace lab
