// valbench-lab: how fast are our conversions next to what a user would pick instead, with
// figures a second run reproduces: fresh worker processes, rounds in shuffled order, paired
// ratios with bootstrap intervals that include the variation between processes.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "bench/real_services.h"
#include "cpu.h"
#include "goals.h"
#include "platform/console.h"
#include "platform/counters.h"
#include "platform/files.h"
#include "platform/process.h"
#include "report.h"
#include "runtime/x87.h"

using namespace valbench;

#ifndef VALBENCH_VERSION
#define VALBENCH_VERSION "unknown"
#endif

using namespace lab;

namespace {

using Clock = std::chrono::steady_clock;

std::string Now() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", std::gmtime(&now));
    return text;
}

// One text a line. A folder, a file that cannot be read to its end or one without a line is
// refused: a run of nothing is no result.
bool ReadCorpusFile(const std::string& path, std::vector<Input>& inputs, std::string& why) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        why = "is a folder, not a file of texts";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = "cannot be opened";
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        inputs.push_back(ClassifyText(line));
    }
    if (file.bad()) {
        why = "cannot be read";
        return false;
    }
    if (inputs.empty()) {
        why = "holds no text";
        return false;
    }
    return true;
}

constexpr int kUsageError = 2;
constexpr int kOutputError = 74; // EX_IOERR

// Everything printed must have reached standard output: a failed write is a failure.
int Finish(int code) {
    std::string why;
    if (platform::FinishStandardOutput(why)) return code;
    std::cerr << "valbench-lab: cannot write to standard output: " << why << "\n";
    return kOutputError;
}

// The paths of the result files, each at most once: two outputs in one file would leave one of
// them, or a mix.
bool DistinctPaths(const std::vector<const std::string*>& paths, std::string& twice) {
    std::vector<std::filesystem::path> seen;
    for (const std::string* path : paths) {
        if (path->empty()) continue;
        std::error_code ignored;
        const std::filesystem::path p =
            std::filesystem::absolute(*path, ignored).lexically_normal();
        for (const std::filesystem::path& q : seen) {
            if (p == q) {
                twice = *path;
                return false;
            }
        }
        seen.push_back(p);
    }
    return true;
}

struct Options {
    std::string text = "27959", corpus, baseline = "VAL", json, svg, scalingSvg, html;
    std::vector<std::string> subjects;
    double seconds = 10;
    bool quick = false, csv = false, goals = false, scaling = false, noCounters = false;
    int processes = 10;
    std::uint64_t seed = 1;
    int worker = -1; // a worker process: its index
};

// A worker: the same plan as the parent, a round it throws away, then rounds until its share of
// the time is used. Everything goes to standard output as protocol lines.
int RunWorker(const Plan& plan, const Options& o) {
    WorkerInfo info{o.worker, MeasureTscHz<RealServices>(20), false, "",
                    MeasureTickStep<RealServices>()};
    info.counters = !o.noCounters && platform::OpenCoreCounters(info.why);
    if (o.noCounters) info.why = "turned off (--no-counters)";
    std::cout << WorkerLine(info) << "\n" << std::flush;
    const double share = o.seconds / o.processes;
    const Clock::time_point start = Clock::now();
    const Canary canary;
    MeasureRound<RealServices>(plan, canary, o.seed, o.worker, 0, info.counters); // warm-up
    for (int round = 1;; ++round) {
        const Round r =
            MeasureRound<RealServices>(plan, canary, o.seed, o.worker, round, info.counters);
        std::cout << RoundLine(r) << "\n" << std::flush;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (round >= 3 && elapsed >= share) break;
    }
    if (info.counters) platform::CloseCoreCounters();
    return 0;
}

// The parent: starts the workers one after another (side by side they would disturb each
// other), gathers their rounds, shows a progress bar on a terminal.
bool RunWorkers(const Options& o, const std::vector<std::string>& arguments, Gathered& gathered) {
    const bool progress = platform::StandardErrorIsTerminal() && o.seconds > 1;
    const Clock::time_point start = Clock::now();
    for (int w = 0; w < o.processes; ++w) {
        std::vector<std::string> args = arguments;
        args.push_back("--worker");
        args.push_back(std::to_string(w));
        std::string why, bad;
        const int code = platform::RunSelf(
            args,
            [&](const std::string& line) {
                if (!ReadWorkerLine(line, gathered, why)) bad = why;
                if (progress) {
                    const double elapsed =
                        std::chrono::duration<double>(Clock::now() - start).count();
                    const double done = std::min(1.0, elapsed / o.seconds);
                    const int bar = static_cast<int>(done * 30);
                    std::fprintf(stderr, "\r[%s%s] %3.0f %%  %.0f s left ",
                                 std::string(bar, '#').c_str(), std::string(30 - bar, ' ').c_str(),
                                 done * 100, std::max(0.0, o.seconds - elapsed));
                }
            },
            why);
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

} // namespace

int main(int argc, char** argv) {
    x87::LoadStandingControlWord();

    if (argc >= 2 && std::string(argv[1]) == "compare") {
        if (argc != 4) {
            std::cerr << "usage: valbench-lab compare OLD.json NEW.json\n";
            return 2;
        }
        return Finish(CompareRuns(std::cout, std::cerr, argv[2], argv[3]));
    }

    CLI::App app{"valbench-lab: ticks and core cycles per call of valbench's conversions and of\n"
                 "their peers. Every subject's answers are checked before it is timed. The run\n"
                 "is spread over fresh worker processes; each runs rounds in which every cell\n"
                 "is measured once, in a shuffled order, with the programs' careful measurement\n"
                 "(serialised readings, high priority, the minimum of 100 trials less an empty\n"
                 "one, blocks of at least 500 calls). Figures are medians over the quieter half\n"
                 "of the rounds with 95 % intervals that hold the variation between workers and\n"
                 "one step of the time-stamp counter; ratios are paired within rounds.\n\n"
                 "  valbench-lab compare OLD.json NEW.json   compares two saved runs",
                 "valbench-lab"};
    Options o;
    app.add_option("--text", o.text, "one text to read (default 27959)");
    app.add_option("--corpus", o.corpus, "ints, decimals, radix, or a file with one text a line");
    app.add_option("--subjects", o.subjects, "subjects to time (default all; see --list)")
        ->delimiter(',');
    app.add_option("--baseline", o.baseline, "subject the ratios are taken to (default VAL)");
    app.add_option("--time", o.seconds, "seconds for the whole run (default 10)")
        ->check(CLI::Range(0.05, 3600.0));
    app.add_flag("--quick", o.quick, "a run of about 1 second");
    app.add_option("--processes", o.processes, "worker processes (default 10)")
        ->check(CLI::Range(1, 100));
    app.add_option("--seed", o.seed, "seed of the round orders and the intervals (default 1)");
    app.add_option("--json", o.json, "write the results as JSON (Google Benchmark's layout)");
    app.add_option("--svg", o.svg, "write a bar chart of cycles per call");
    app.add_option("--scaling-svg", o.scalingSvg, "with --scaling: write the line chart here");
    app.add_option("--html", o.html, "write one self-contained HTML page");
    app.add_flag("--csv", o.csv, "print CSV instead of the table");
    app.add_flag("--goals", o.goals, "measure the speed goals and print one line each");
    app.add_flag("--scaling", o.scaling, "also measure cost against length");
    app.add_flag("--no-counters", o.noCounters, "do not read the core's counters");
    app.add_option("--worker", o.worker, "(internal) run as worker N")->group("");
    bool list = false, version = false;
    app.add_flag("--list", list, "list the subjects");
    app.add_flag("--version", version, "print the version");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return Finish(0);
    } catch (const CLI::ParseError& e) {
        std::cerr << "valbench-lab: " << e.what() << "\n";
        return kUsageError;
    }
    if (version) {
        std::cout << "valbench-lab " << VALBENCH_VERSION << "\n";
        return Finish(0);
    }
    if (list) {
        for (const Subject& s : Subjects<RealServices>()) {
            std::cout << s.name << "  (" << FamilyName(s.family) << "; " << s.platforms << ")\n";
        }
        return Finish(0);
    }
    if (o.quick && app.count("--time") == 0) o.seconds = 1;
    if (FindSubject<RealServices>(o.baseline) == nullptr) {
        std::cerr << "valbench-lab: unknown baseline " << o.baseline << " (see --list)\n";
        return kUsageError;
    }
    std::string twice;
    if (!DistinctPaths({&o.json, &o.svg, &o.scalingSvg, &o.html}, twice)) {
        std::cerr << "valbench-lab: " << twice << " is given for two outputs\n";
        return kUsageError;
    }

    // The plan: the same in the parent and in every worker.
    std::vector<std::string> names = o.goals ? GoalSubjects() : o.subjects;
    std::vector<const Subject*> subjects;
    if (names.empty()) {
        for (const Subject& s : Subjects<RealServices>()) subjects.push_back(&s);
    }
    for (const std::string& name : names) {
        const Subject* s = FindSubject<RealServices>(name);
        if (s == nullptr) {
            std::cerr << "valbench-lab: unknown subject " << name << " (see --list)\n";
            return kUsageError;
        }
        if (std::find(subjects.begin(), subjects.end(), s) != subjects.end()) {
            // Once is enough: the same subject twice would be timed twice and shown twice.
            if (o.worker < 0)
                std::cerr << "valbench-lab: " << name << " is named twice; timed once\n";
            continue;
        }
        subjects.push_back(s);
    }
    std::vector<InputSet> sets;
    std::string label;
    if (o.goals) {
        sets = GoalSets();
        label = "the goals' inputs";
    } else if (o.corpus.empty()) {
        sets.push_back(TextSet(o.text));
        label = "\"" + ShownText(o.text) + "\"";
    } else if (auto builtIn = CorpusByName(o.corpus)) {
        sets.push_back(CorpusSet(o.corpus, *builtIn));
        label = o.corpus + " corpus";
    } else {
        std::vector<Input> inputs;
        std::string why;
        if (!ReadCorpusFile(o.corpus, inputs, why)) {
            std::cerr << "valbench-lab: corpus " << o.corpus << " " << why << "\n";
            return kUsageError;
        }
        sets.push_back(CorpusSet("file", inputs));
        label = ShownText(o.corpus);
    }
    if (o.scaling) {
        for (InputSet& s : ScalingSets()) sets.push_back(std::move(s));
        label += ", and lengths";
    }
    const Plan plan = MakePlan(std::move(sets), subjects, o.baseline);
    if (o.worker >= 0) return Finish(RunWorker(plan, o));

    Gathered gathered;
    if (!plan.cells.empty()) {
        // The workers get the same options, --quick included, and so make the same plan.
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        if (!RunWorkers(o, arguments, gathered)) return Finish(3);
    }

    Context context;
    const CpuInfo cpu = ReadCpuInfo();
    context.date = Now();
    context.cpuModel = cpu.model;
    context.hypervisor = cpu.hypervisor;
    context.invariantTsc = cpu.invariantTsc;
    context.inputs = label;
    context.seed = o.seed;
    context.processes = o.processes;
    DescribeMachine(context);
    const LabReport report = Summarise(plan, gathered, context);

    if (o.goals) {
        for (const GoalResult& g : EvaluateGoals(plan, gathered, o.processes, o.seed)) {
            std::cout << GoalLine(g) << "\n";
        }
        std::string why;
        const GoalResult batch = MeasureBatchGoal(o.seed, why);
        std::cout << GoalLine(batch) << (why.empty() ? "" : " (" + why + ")") << "\n";
        for (const std::string& w : report.warnings) std::cout << "warning: " << w << "\n";
    } else if (o.csv) {
        PrintCsv(std::cout, report);
    } else {
        PrintTable(std::cout, report);
    }
    const std::pair<const std::string*, std::string> outputs[] = {
        {&o.json, o.json.empty() ? "" : ToJson(report)},
        {&o.svg, o.svg.empty() ? "" : ToBarSvg(report)},
        {&o.scalingSvg, o.scalingSvg.empty() ? "" : ToScalingSvg(report)},
        {&o.html, o.html.empty() ? "" : ToHtml(report)},
    };
    int code = report.failures.empty() ? 0 : 1;
    for (const auto& [path, content] : outputs) {
        std::string why;
        if (!path->empty() && !platform::WriteFileWhole(*path, content, why)) {
            std::cerr << "valbench-lab: cannot write " << *path << ": " << why << "\n";
            code = kOutputError;
        }
    }
    return Finish(code);
}
