// valbench-lab: how fast are our conversions next to what a user would pick instead, with
// figures a second run reproduces: fresh worker processes, rounds in shuffled order, paired
// ratios with intervals that include the variation between processes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "bench/real_services.h"
#include "platform/console.h"
#include "platform/cpuid.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/simulator.h"
#include "runtime/x87.h"
#include "tools/cli/words.h"
#include "tools/lab/commands/ab.h"
#include "tools/lab/commands/compare.h"
#include "tools/lab/commands/goals.h"
#include "tools/lab/exit_codes.h"
#include "tools/lab/registry/corpus_file.h"
#include "tools/lab/report/reporter.h"
#include "tools/lab/run/estimate.h"
#include "tools/lab/run/measure.h"
#include "tools/lab/run/workers.h"
#include "tools/lab/stats/random.h"
#include "tools/lab/summary/summarise.h"

using namespace valbench;

#ifndef VALBENCH_VERSION
#define VALBENCH_VERSION "unknown"
#endif

using namespace lab;

namespace {

constexpr int kQuickProcesses = 4;
// A worker's start beside its plan: its process, the counter's rate (20 ms) and step, the canary.
constexpr double kWorkerStartSeconds = 0.04;

// The outputs a run writes to files, one row each: the option, its help, its reporter.
struct FileOutput {
    const char* option;
    const char* help;
    MakeReporter make;
};
constexpr FileOutput kFileOutputs[] = {
    {"--json", "write the results as JSON (Google Benchmark's layout)", MakeJsonReporter},
    {"--svg", "write a bar chart of cycles per call", MakeBarSvgReporter},
    {"--scaling-svg", "with --scaling: write the line chart here", MakeScalingSvgReporter},
    {"--html", "write one self-contained HTML page", MakeHtmlReporter},
};
constexpr std::size_t kFileOutputCount = std::size(kFileOutputs);

struct Options {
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
};

// Everything printed must have reached standard output: a failed write is a failure.
int Finish(int code) {
    std::string why;
    if (platform::FinishStandardOutput(why)) return code;
    std::cerr << "valbench-lab: cannot write to standard output: " << why << "\n";
    return kExitOutput;
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", std::gmtime(&now));
    return text;
}

// The paths of the result files, each at most once: two outputs in one file would leave one of
// them, or a mix.
bool DistinctPaths(const Options& o, std::string& twice) {
    std::vector<std::filesystem::path> seen;
    for (const std::string& path : o.paths) {
        if (path.empty()) continue;
        std::error_code ignored;
        const std::filesystem::path p = std::filesystem::absolute(path, ignored).lexically_normal();
        if (std::find(seen.begin(), seen.end(), p) != seen.end()) {
            twice = path;
            return false;
        }
        seen.push_back(p);
    }
    return true;
}

// "10", "0.5": a default as the user would type it.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// "23", "1.1", "0.17": a figure good to about a tenth.
std::string About(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", v);
    return text;
}

// A paragraph broken into lines of at most kHelpWidth characters, at blanks.
constexpr std::size_t kHelpWidth = 88;
std::string Wrapped(const std::string& paragraph) {
    std::string out, line;
    std::size_t at = 0;
    while (at < paragraph.size()) {
        std::size_t end = paragraph.find(' ', at);
        if (end == std::string::npos) end = paragraph.size();
        const std::string word = paragraph.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return out + line;
}

// The options; false with the exit code when the program is done (help, version, an error).
bool ParseOptions(int argc, char** argv, Options& o, int& code) {
    const WorkerOptions defaults;
    CLI::App app{
        Wrapped("valbench-lab: ticks and core cycles per call of valbench's conversions and of "
                "their peers. Every subject's answers are checked before it is timed. The run is "
                "spread over fresh worker processes; each runs rounds in which every cell (a "
                "subject on a set of inputs) is visited " +
                std::to_string(kVisits) +
                " times, each time in a shuffled order, and measured with the programs' careful "
                "measurement (serialised readings, high priority, the minimum of " +
                std::to_string(kLabTrials / kVisits) + " trials, or of " +
                std::to_string(kLongBlockBudget.trials) +
                " of a long block, less an empty one, blocks of at least " +
                std::to_string(kMinBlockCalls) +
                " calls, at a stack offset drawn afresh); a round keeps the smallest of a cell's "
                "visits. Figures are medians over the rounds with 95 % intervals that hold the "
                "variation between workers and one step of the time-stamp counter; a ratio is "
                "taken to the baseline measured beside the cell, from the pairs on a quiet "
                "processor.") +
            "\n\n"
            "  valbench-lab compare OLD.json NEW.json   compares two saved runs\n"
            "  valbench-lab ab OLD NEW [--json-old F] [--json-new F] [options]\n"
            "      runs two builds of the lab (their executables) on one plan, a worker of\n"
            "      each side by side on one processor, measuring by turns, cell by cell;\n"
            "      with --simulate, counts each build's cells once under callgrind instead",
        "valbench-lab"};
    std::string corpora =
        "The built-in corpora (--corpus NAME), " + std::to_string(kCorpusTexts) + " texts each:\n";
    for (const BuiltInCorpus& c : kCorpora) {
        const std::string name = c.name;
        corpora += "  " + name + std::string(14 - std::min<std::size_t>(name.size(), 13), ' ') +
                   c.holds + "\n";
    }
    app.footer(corpora + "\n" +
               Wrapped("A corpus file holds one text a line; blank lines are skipped, and blanks "
                       "around a text stay in it (each subject reads them as it reads them, and "
                       "its check judges the answer). A file of more than " +
                       std::to_string(kCorpusFileTexts) +
                       " texts is timed on a sample of that many, drawn with --seed, so that the "
                       "run keeps its time.") +
               "\n\n" +
               Wrapped("Every text must be of a kind, which says which subjects read it and what "
                       "each must give: " +
                       KindsHelp() +
                       ". A subject is timed on a set only when every text of it is of a kind it "
                       "reads; a text of no kind is refused (exit 2), a file's with its line "
                       "number."));
    app.add_option("--text", o.text, "one text to read (default " + o.text + ")");
    app.add_option("--corpus", o.corpus,
                   "a built-in corpus (below) or a file with one text a line");
    app.add_option("--subjects", o.subjects, "subjects to time (default all; see --list)")
        ->delimiter(',');
    app.add_option("--baseline", o.baseline,
                   "subject the ratios are taken to (default " + o.baseline + ")");
    app.add_option("--time", o.run.seconds,
                   "seconds for the whole run (default " + Number(defaults.seconds) + ")")
        ->check(cli::NumberFrom(0.05, 3600.0));
    app.add_flag("--quick", o.quick,
                 std::to_string(kQuickProcesses) +
                     " processes of the fewest rounds (a warm-up and " +
                     std::to_string(kMinWorkerRounds) + "): a few seconds");
    app.add_option("--processes", o.run.processes,
                   "worker processes (default " + std::to_string(defaults.processes) + ")")
        ->check(cli::NumberFrom(1, 100, true));
    app.add_option("--seed", o.run.seed,
                   "seed of the round orders, the samples and the intervals (default " +
                       std::to_string(defaults.seed) + ")");
    for (std::size_t i = 0; i < kFileOutputCount; ++i) {
        app.add_option(kFileOutputs[i].option, o.paths[i], kFileOutputs[i].help);
    }
    app.add_flag("--csv", o.csv, "print CSV instead of the table");
    app.add_flag("--goals", o.goals, "measure the speed goals and print one line each");
    app.add_flag("--scaling", o.scaling, "also measure cost against length");
    app.add_flag("--no-counters", o.run.noCounters, "do not read the core's counters");
    app.add_flag("--simulate", o.simulate,
                 "count instead of timing: each cell's block once under valgrind's callgrind\n"
                 "(instructions, simulated cache misses and mispredicted branches, and a\n"
                 "cycle estimate from them), the same in every run at any load; one worker,\n"
                 "answers checked natively first; about a second by default. Linux only");
    app.add_option("--worker", o.worker, "(internal) run as worker N")->group("");
    app.add_flag("--paced", o.paced, "(internal) as worker, measure when told")->group("");
    app.add_option("--cpu", o.run.cpu, "(internal) as paced worker, stay on this processor")
        ->group("");
    app.add_flag("--print-plan", o.printPlan, "(internal) print the plan's cells")->group("");
    app.add_option("--silence", o.run.silence,
                   "(internal) ab: stop a worker silent for this many seconds (default 60)")
        ->check(CLI::Range(0.1, 3600.0))
        ->group("");
    app.add_option("--corpus-sample", o.sample, "(internal) as worker, the texts of --corpus")
        ->group("");
    bool version = false;
    app.add_flag("--list", o.list, "list the subjects");
    app.add_flag("-V,--version", version, "print the version");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        code = Finish(kExitOk);
        return false;
    } catch (const CLI::ParseError& e) {
        std::cerr << "valbench-lab: " << cli::Refusal(app, e, argc, argv) << "\n";
        code = kExitUsage;
        return false;
    }
    if (version) {
        std::cout << "valbench-lab " << VALBENCH_VERSION << "\n";
        code = Finish(kExitOk);
        return false;
    }
    if (o.simulate) {
        // One count of each cell says all there is: no time to spread, no workers to repeat.
        for (const char* timed : {"--time", "--processes", "--quick", "--goals"}) {
            if (app.count(timed) == 0) continue;
            std::cerr << "valbench-lab: " << timed
                      << " is for timed runs; --simulate counts each cell once, in one worker\n";
            code = kExitUsage;
            return false;
        }
    }
    // A quick run: kQuickProcesses workers of the fewest rounds each, unless told otherwise.
    if (o.quick && app.count("--time") == 0) o.run.seconds = 0;
    if (o.quick && app.count("--processes") == 0) o.run.processes = kQuickProcesses;
    return true;
}

int ListSubjects() {
    for (const Subject& s : Subjects<RealServices>()) {
        std::cout << s.name << "  (" << FamilyName(s.family) << "; " << s.platforms << ")\n";
    }
    return kExitOk;
}

int Compare(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: valbench-lab compare OLD.json NEW.json\n";
        return kExitUsage;
    }
    return CompareRuns(std::cout, std::cerr, argv[2], argv[3]);
}

// What a simulated worker is told: what makes the plan, and nothing else. Its arguments lie in
// its memory beside the plan's texts, so that output paths of other lengths would move them, and
// with them the simulated caches' conflicts.
std::vector<std::string> SimulatedWorkerArguments(const Options& o) {
    std::vector<std::string> a{"--simulate",
                               "--text",
                               o.text,
                               "--baseline",
                               o.baseline,
                               "--seed",
                               std::to_string(o.run.seed)};
    if (!o.corpus.empty()) a.insert(a.end(), {"--corpus", o.corpus});
    for (const std::string& s : o.subjects) a.insert(a.end(), {"--subjects", s});
    if (o.scaling) a.push_back("--scaling");
    return a;
}

// The plan: the same in the parent and in every worker. false, with the message printed, for
// options it cannot be made from. `sample`: a large corpus file's texts that are timed, one a
// line, for the workers; empty when they read what the parent read.
bool PlanRun(const Options& o, Plan& plan, std::string& label, std::string& sample) {
    const Subject* baseline = FindSubject<RealServices>(o.baseline);
    if (baseline == nullptr) {
        std::cerr << "valbench-lab: unknown baseline " << o.baseline << " (see --list)\n";
        return false;
    }
    std::vector<std::string> names = o.goals ? GoalSubjects() : o.subjects;
    std::vector<const Subject*> subjects;
    if (names.empty()) {
        for (const Subject& s : Subjects<RealServices>()) subjects.push_back(&s);
    }
    for (const std::string& name : names) {
        const Subject* s = FindSubject<RealServices>(name);
        if (s == nullptr) {
            std::cerr << "valbench-lab: unknown subject " << name << " (see --list)\n";
            return false;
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
    if (o.goals) {
        sets = GoalSets();
        label = "the goals' inputs";
    } else if (o.corpus.empty()) {
        // A text no subject's answer could be checked on would time nothing.
        if (KindOfText(o.text) == InputKind::kOther) {
            std::cerr << "valbench-lab: --text \"" << ShownName(o.text)
                      << "\" is of no kind the lab can check; a text must be " << KindsHelp()
                      << "\n";
            return false;
        }
        sets.push_back(TextSet(o.text));
        label = "\"" + ShownName(o.text) + "\"";
    } else if (const BuiltInCorpus* builtIn = FindCorpus(o.corpus)) {
        sets.push_back(CorpusSet(o.corpus, builtIn->make(), builtIn->numbers));
        label = o.corpus + " corpus";
    } else {
        std::error_code ignored;
        if (o.sample.empty() && !std::filesystem::exists(o.corpus, ignored)) {
            std::cerr << "valbench-lab: corpus " << ShownText(o.corpus)
                      << " is no file, nor a built-in corpus (" << CorpusNames() << ")\n";
            return false;
        }
        // A worker reads the parent's sample of a large file, not the file again.
        CorpusFile file;
        std::string why;
        if (!ReadCorpusFile(o.sample.empty() ? o.corpus : o.sample, o.run.seed, file, why)) {
            std::cerr << "valbench-lab: corpus " << ShownText(o.corpus) << " " << why << "\n";
            return false;
        }
        label = ShownText(o.corpus);
        if (file.Sampled()) {
            label += " (a sample of " + std::to_string(file.inputs.size()) + " of its " +
                     std::to_string(file.texts) + " texts, drawn with the seed)";
            sample = CorpusFileText(file.inputs);
        }
        sets.push_back(CorpusSet("file", std::move(file.inputs), CorpusNumbers::kWhole));
    }
    if (o.scaling) {
        for (InputSet& s : ScalingSets()) sets.push_back(std::move(s));
        label += ", and lengths";
    }
    // A simulated worker judges no answer: under the simulator the arithmetic is not the
    // machine's, and its parent has checked them all natively.
    plan = MakePlan(std::move(sets), subjects, baseline->name,
                    o.simulate && o.worker >= 0 ? Answers::kUnjudged : Answers::kChecked);
    return true;
}

Context RunContext(const Options& o, const std::string& label) {
    Context context;
    const platform::CpuInfo cpu = platform::ReadCpuInfo();
    const platform::MachineDescription machine = platform::DescribeMachine();
    context.date = Now();
    context.cpuModel = cpu.model;
    context.hypervisor = cpu.hypervisor;
    context.invariantTsc = cpu.invariantTsc;
    context.hostName = machine.hostName;
    context.numCpus = machine.numCpus;
    context.cpuScalingEnabled = machine.cpuScalingEnabled;
    for (const platform::CacheDescription& c : machine.caches) {
        context.caches.push_back(CacheInfo{c.type, c.level, c.size, c.numSharing});
    }
    context.inputs = label;
    context.seed = o.run.seed;
    context.processes = context.plannedProcesses = o.run.processes;
    return context;
}

// The sample of a large corpus file, handed to the workers in a file of a folder made for it:
// a new folder (creating one fails where the name exists, so nobody's file or link is written
// through), removed with what it holds when the run ends.
class SampleFolder {
  public:
    SampleFolder() = default;
    SampleFolder(const SampleFolder&) = delete;
    SampleFolder& operator=(const SampleFolder&) = delete;
    ~SampleFolder() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    bool Write(const std::string& text, std::string& path, std::string& why) {
        std::error_code error;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
        SplitMix64 random{static_cast<std::uint64_t>(
                              std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          reinterpret_cast<std::uintptr_t>(this)};
        for (int attempt = 0; !error && attempt < 100 && folder_.empty(); ++attempt) {
            const std::filesystem::path folder =
                temp / ("valbench-lab-" + std::to_string(random.Next()));
            if (std::filesystem::create_directory(folder, error)) folder_ = folder;
        }
        if (folder_.empty()) {
            why = "cannot make a folder for the corpus's sample" +
                  (error ? ": " + error.message() : std::string());
            return false;
        }
        path = (folder_ / "sample.txt").string();
        return platform::WriteFileWhole(path, text, why);
    }

  private:
    std::filesystem::path folder_;
};

// The parent's run: the workers, the report on standard output, the files.
int RunLab(const Options& o, const Plan& plan, const std::string& label, const std::string& sample,
           double startSeconds, std::vector<std::string> arguments) {
    std::string twice;
    if (!DistinctPaths(o, twice)) {
        std::cerr << "valbench-lab: " << twice << " is given for two outputs\n";
        return kExitUsage;
    }
    // A result file's folder must be there before the run, not found missing after it.
    for (const std::string& path : o.paths) {
        if (path.empty()) continue;
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code ignored;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
            std::cerr << "valbench-lab: cannot write " << path << ": there is no folder "
                      << folder.string() << "\n";
            return kExitUsage;
        }
    }
    std::vector<std::string> workerArguments = SimulatedWorkerArguments(o);
    SampleFolder folder;
    if (!sample.empty()) {
        std::string path, why;
        if (!folder.Write(sample, path, why)) {
            std::cerr << "valbench-lab: " << why << "\n";
            return kExitOutput;
        }
        arguments.insert(arguments.end(), {"--corpus-sample", path});
        workerArguments.insert(workerArguments.end(), {"--corpus-sample", path});
    }
    // Said before the run, not found after it: a run that will go well beyond its time.
    if (!plan.cells.empty() && !o.simulate && o.run.seconds > 0) {
        const double tscHz = MeasureTscHz<RealServices>(10);
        const ExpectedTime e =
            ExpectRun(o.run, RoundTicks(plan, TimeBlocks(plan)) / tscHz, startSeconds);
        if (e.seconds > (1 + kOverrunShare) * o.run.seconds) {
            std::cerr << "valbench-lab: warning: this run will take about " << About(e.seconds)
                      << " s, not the " << Number(o.run.seconds) << " s of --time: a round of its "
                      << plan.cells.size() << " cells takes about " << About(e.roundSeconds)
                      << " s, and each worker runs a warm-up round and at least "
                      << kMinWorkerRounds << " more (" << e.workers << " of " << o.run.processes
                      << " workers)\n";
        }
    }
    LabReport report;
    Gathered gathered;
    Context context = RunContext(o, label);
    if (o.simulate) {
        // The plan above checked every answer natively; the worker under the simulator counts.
        SimulatedRun run;
        std::string why;
        if (!plan.cells.empty() && !RunSimulated("", workerArguments, run, why)) {
            std::cerr << "valbench-lab: the simulated worker failed (" << why << ")\n";
            return kExitWorker;
        }
        if (!SummariseSimulated(plan, run, context, report, why)) {
            std::cerr << "valbench-lab: " << why << "\n";
            return kExitWorker;
        }
    } else {
        // The workers get the same options, --quick included, and so make the same plan.
        if (!plan.cells.empty() && !RunWorkers(o.run, arguments, PlanDigest(plan), gathered))
            return kExitWorker;
        if (!plan.cells.empty()) context.processes = static_cast<int>(gathered.workers.size());
        report = Summarise(plan, gathered, context);
    }

    if (o.goals) {
        for (const GoalResult& g : EvaluateGoals(plan, gathered, o.run.processes, o.run.seed)) {
            std::cout << GoalLine(g) << "\n";
        }
        std::string why;
        const GoalResult batch = MeasureBatchGoal(o.run.seed, why);
        std::cout << GoalLine(batch) << (why.empty() ? "" : " (" + why + ")") << "\n";
        for (const std::string& w : report.warnings) std::cout << "warning: " << w << "\n";
    } else {
        Render(*(o.csv ? MakeCsvReporter : MakeTableReporter)(std::cout), report);
        // The CSV is data: its warnings go beside it, not into it.
        if (o.csv) {
            for (const std::string& w : report.warnings)
                std::cerr << "valbench-lab: warning: " << w << "\n";
        }
    }
    int code = report.failures.empty() ? kExitOk : kExitWrongAnswer;
    for (std::size_t i = 0; i < kFileOutputCount; ++i) {
        const std::string& path = o.paths[i];
        std::string why;
        if (!path.empty() &&
            !platform::WriteFileWhole(path, Rendered(kFileOutputs[i].make, report), why)) {
            std::cerr << "valbench-lab: cannot write " << path << ": " << why << "\n";
            code = kExitOutput;
        }
    }
    return code;
}

// `ab OLD NEW [--json-old FILE] [--json-new FILE] [run options]`.
int Ab(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: valbench-lab ab OLD NEW [--json-old FILE] [--json-new FILE] "
                     "[options]\n";
        return kExitUsage;
    }
    AbSides sides{argv[2], argv[3], "", ""};
    std::vector<std::string> rest;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--json-old" || a == "--json-new") && i + 1 < argc) {
            (a == "--json-old" ? sides.oldJson : sides.newJson) = argv[++i];
        } else {
            rest.push_back(a);
        }
    }
    std::vector<char*> args{argv[0]};
    for (std::string& a : rest) args.push_back(a.data());
    Options o;
    int code = 0;
    if (!ParseOptions(static_cast<int>(args.size()), args.data(), o, code)) return code;
    bool files = false;
    for (const std::string& path : o.paths) files = files || !path.empty();
    if (files || o.csv || o.goals || o.list || o.worker >= 0 || o.paced) {
        std::cerr << "valbench-lab: ab takes the run's options and --json-old, --json-new only\n";
        return kExitUsage;
    }
    std::string valgrind, why;
    if (o.simulate && !platform::FindValgrind(valgrind, why)) {
        std::cerr << "valbench-lab: --simulate is not available: " << why << "\n";
        return kExitUsage;
    }
    Plan plan;
    std::string label, sample; // each build samples a large corpus file itself
    if (!PlanRun(o, plan, label, sample)) return kExitUsage;
    if (o.simulate) {
        return RunSimulatedAb(sides, plan, rest, SimulatedWorkerArguments(o), RunContext(o, label),
                              std::cout, std::cerr);
    }
    return RunAb(sides, plan, o.run, rest, RunContext(o, label), std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    x87::LoadStandingControlWord();
    if (argc >= 2 && std::string(argv[1]) == "compare") return Finish(Compare(argc, argv));
    if (argc >= 2 && std::string(argv[1]) == "ab") return Finish(Ab(argc, argv));
    Options o;
    int code = 0;
    if (!ParseOptions(argc, argv, o, code)) return code;
    if (o.list) return Finish(ListSubjects());
    std::string valgrind, why;
    if (o.simulate && o.worker < 0 && !platform::FindValgrind(valgrind, why)) {
        std::cerr << "valbench-lab: --simulate is not available: " << why << "\n";
        return kExitUsage;
    }
    Plan plan;
    std::string label, sample;
    const auto planning = std::chrono::steady_clock::now();
    if (!PlanRun(o, plan, label, sample)) return kExitUsage;
    // What a worker takes before its first round: its plan (read from a sample, not a large
    // file), the counter's rate and step, the canary.
    const double startSeconds =
        (sample.empty()
             ? std::chrono::duration<double>(std::chrono::steady_clock::now() - planning).count()
             : 0) +
        kWorkerStartSeconds;
    if (o.printPlan) {
        for (const Cell& cell : plan.cells) std::cout << cell.name << "\n";
        return Finish(kExitOk);
    }
    if (o.worker >= 0) {
        if (o.simulate) return Finish(RunSimulatedWorker(plan, o.run.seed));
        return Finish(o.paced ? RunPacedWorker(plan, o.run, o.worker)
                              : RunWorker(plan, o.run, o.worker));
    }
    return Finish(RunLab(o, plan, label, sample, startSeconds,
                         std::vector<std::string>(argv + 1, argv + argc)));
}
