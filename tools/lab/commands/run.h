// A run of the lab as its command line asks for it: the options, the plan made from them, and
// the parent's run (the workers, or the simulated one; the report and the files). main.cpp parses
// the command line into RunOptions and calls these.
#pragma once

#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "tools/lab/report/model.h"
#include "tools/lab/report/reporter.h"
#include "tools/lab/run/plan.h"
#include "tools/lab/run/workers.h"

namespace lab {

inline constexpr int kQuickProcesses = 4;
// The outputs a run writes to files, one row each: the option, its help, its reporter.
struct FileOutput {
    const char* option;
    const char* help;
    MakeReporter make;
};
inline constexpr FileOutput kFileOutputs[] = {
    {"--json", "write the results as JSON (Google Benchmark's layout)", MakeJsonReporter},
    {"--svg", "write a bar chart of cycles per call", MakeBarSvgReporter},
    {"--scaling-svg", "with --scaling: write the line chart here", MakeScalingSvgReporter},
    {"--html", "write one self-contained HTML page", MakeHtmlReporter},
};
inline constexpr std::size_t kFileOutputCount = std::size(kFileOutputs);

struct RunOptions {
    std::string text = "27959", corpus, baseline = "VAL";
    std::vector<std::string> subjects;
    std::string paths[kFileOutputCount]; // of kFileOutputs, "" for none
    WorkerOptions run;
    bool quick = false, csv = false, goals = false, scaling = false, list = false;
    bool simulate = false;  // count under the simulator instead of timing
    bool printPlan = false; // the cells, one a line, for `ab` to check two builds agree
    int worker = -1;        // a worker process: its index
    bool paced = false;     // a worker that measures as `ab` tells it
    std::string sample;     // a worker: the file of the parent's sample of a corpus file
    double workerTime = 0;  // a worker: the seconds the parent left for the workers, or 0
};

// The plan: the same in the parent and in every worker. false, with the message printed, for
// options it cannot be made from. `sample`: a large corpus file's texts that are timed, one a
// line, for the workers; empty when they read what the parent read. `startSeconds`: what a
// worker will take before its first round, as this one took (a large file's reading left out).
bool PlanRun(const RunOptions& o, Plan& plan, std::string& label, std::string& sample,
             double& startSeconds);

// What a simulated worker is told: what makes the plan, and nothing else. Its arguments lie in
// its memory beside the plan's texts, so that output paths of other lengths would move them, and
// with them the simulated caches' conflicts.
std::vector<std::string> SimulatedWorkerArguments(const RunOptions& o);

// The setting of a run from this machine and the options; the rounds add the rest.
RunSetting SettingOf(const RunOptions& o, const std::string& label);

// The parent's run with `arguments` (its own command line, which the workers are given), begun
// at `started`: the report on standard output, the files. --time counts from `started`: what the
// parent took before the workers is left out of their time (WorkersSeconds). Returns the exit
// code.
int RunLab(const RunOptions& o, const Plan& plan, const std::string& label,
           const std::string& sample, double startSeconds, std::vector<std::string> arguments,
           std::chrono::steady_clock::time_point started);

} // namespace lab
