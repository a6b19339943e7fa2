// valbench-lab: how fast are our conversions next to what a user would pick instead, with
// figures a second run reproduces: fresh worker processes, rounds in shuffled order, paired
// ratios with intervals that include the variation between processes.
#include <algorithm>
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
#include "runtime/x87.h"
#include "tools/lab/commands/ab.h"
#include "tools/lab/commands/compare.h"
#include "tools/lab/commands/goals.h"
#include "tools/lab/exit_codes.h"
#include "tools/lab/report/reporter.h"
#include "tools/lab/run/workers.h"
#include "tools/lab/summary/summarise.h"

using namespace valbench;

#ifndef VALBENCH_VERSION
#define VALBENCH_VERSION "unknown"
#endif

using namespace lab;

namespace {

constexpr int kQuickProcesses = 4;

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
    bool printPlan = false; // the cells, one a line, for `ab` to check two builds agree
    int worker = -1;        // a worker process: its index
    bool paced = false;     // a worker that measures as `ab` tells it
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

// The options; false with the exit code when the program is done (help, version, an error).
bool ParseOptions(int argc, char** argv, Options& o, int& code) {
    CLI::App app{"valbench-lab: ticks and core cycles per call of valbench's conversions and of\n"
                 "their peers. Every subject's answers are checked before it is timed. The run\n"
                 "is spread over fresh worker processes; each runs rounds in which every cell\n"
                 "is visited five times, each time in a shuffled order, and measured with the\n"
                 "programs' careful measurement (serialised readings, high priority, the minimum\n"
                 "of 20 trials, or of 4 of a long block, less an empty one, blocks of at least\n"
                 "500 calls, at a stack offset drawn afresh); a round keeps the smallest of a\n"
                 "cell's visits. Figures are medians over the rounds with 95 % intervals that\n"
                 "hold the variation between workers and one step of the time-stamp counter; a\n"
                 "ratio is taken to the baseline measured beside the cell, from the pairs on a\n"
                 "quiet processor.\n\n"
                 "  valbench-lab compare OLD.json NEW.json   compares two saved runs\n"
                 "  valbench-lab ab OLD NEW [--json-old F] [--json-new F] [options]\n"
                 "      runs two builds of the lab (their executables) on one plan, a worker of\n"
                 "      each side by side on one processor, measuring by turns, cell by cell",
                 "valbench-lab"};
    app.add_option("--text", o.text, "one text to read (default 27959)");
    app.add_option("--corpus", o.corpus, "ints, decimals, radix, or a file with one text a line");
    app.add_option("--subjects", o.subjects, "subjects to time (default all; see --list)")
        ->delimiter(',');
    app.add_option("--baseline", o.baseline, "subject the ratios are taken to (default VAL)");
    app.add_option("--time", o.run.seconds, "seconds for the whole run (default 10)")
        ->check(CLI::Range(0.05, 3600.0));
    app.add_flag("--quick", o.quick, "a run of about 1 second (4 processes)");
    app.add_option("--processes", o.run.processes, "worker processes (default 10)")
        ->check(CLI::Range(1, 100));
    app.add_option("--seed", o.run.seed, "seed of the round orders and the intervals (default 1)");
    for (std::size_t i = 0; i < kFileOutputCount; ++i) {
        app.add_option(kFileOutputs[i].option, o.paths[i], kFileOutputs[i].help);
    }
    app.add_flag("--csv", o.csv, "print CSV instead of the table");
    app.add_flag("--goals", o.goals, "measure the speed goals and print one line each");
    app.add_flag("--scaling", o.scaling, "also measure cost against length");
    app.add_flag("--no-counters", o.run.noCounters, "do not read the core's counters");
    app.add_option("--worker", o.worker, "(internal) run as worker N")->group("");
    app.add_flag("--paced", o.paced, "(internal) as worker, measure when told")->group("");
    app.add_option("--cpu", o.run.cpu, "(internal) as paced worker, stay on this processor")
        ->group("");
    app.add_flag("--print-plan", o.printPlan, "(internal) print the plan's cells")->group("");
    bool version = false;
    app.add_flag("--list", o.list, "list the subjects");
    app.add_flag("--version", version, "print the version");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        code = Finish(kExitOk);
        return false;
    } catch (const CLI::ParseError& e) {
        std::cerr << "valbench-lab: " << e.what() << "\n";
        code = kExitUsage;
        return false;
    }
    if (version) {
        std::cout << "valbench-lab " << VALBENCH_VERSION << "\n";
        code = Finish(kExitOk);
        return false;
    }
    // A quick run: a second over four workers, unless told otherwise.
    if (o.quick && app.count("--time") == 0) o.run.seconds = 1;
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

// The plan: the same in the parent and in every worker. false, with the message printed, for
// options it cannot be made from.
bool PlanRun(const Options& o, Plan& plan, std::string& label) {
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
        sets.push_back(TextSet(o.text));
        label = "\"" + ShownName(o.text) + "\"";
    } else if (auto builtIn = CorpusByName(o.corpus)) {
        sets.push_back(
            CorpusSet(o.corpus, *builtIn,
                      o.corpus == "decimals" ? CorpusNumbers::kMixed : CorpusNumbers::kWhole));
        label = o.corpus + " corpus";
    } else {
        std::vector<Input> inputs;
        std::string why;
        if (!ReadCorpusFile(o.corpus, inputs, why)) {
            std::cerr << "valbench-lab: corpus " << o.corpus << " " << why << "\n";
            return false;
        }
        sets.push_back(CorpusSet("file", inputs, CorpusNumbers::kWhole));
        label = ShownText(o.corpus);
    }
    if (o.scaling) {
        for (InputSet& s : ScalingSets()) sets.push_back(std::move(s));
        label += ", and lengths";
    }
    plan = MakePlan(std::move(sets), subjects, baseline->name);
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

// The parent's run: the workers, the report on standard output, the files.
int RunLab(const Options& o, const Plan& plan, const std::string& label,
           const std::vector<std::string>& arguments) {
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
    Gathered gathered;
    // The workers get the same options, --quick included, and so make the same plan.
    if (!plan.cells.empty() && !RunWorkers(o.run, arguments, gathered)) return kExitWorker;
    Context context = RunContext(o, label);
    if (!plan.cells.empty()) context.processes = static_cast<int>(gathered.workers.size());
    const LabReport report = Summarise(plan, gathered, context);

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
    Plan plan;
    std::string label;
    if (!PlanRun(o, plan, label)) return kExitUsage;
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
    Plan plan;
    std::string label;
    if (!PlanRun(o, plan, label)) return kExitUsage;
    if (o.printPlan) {
        for (const Cell& cell : plan.cells) std::cout << cell.name << "\n";
        return Finish(kExitOk);
    }
    if (o.worker >= 0) {
        return Finish(o.paced ? RunPacedWorker(plan, o.run, o.worker)
                              : RunWorker(plan, o.run, o.worker));
    }
    return Finish(RunLab(o, plan, label, std::vector<std::string>(argv + 1, argv + argc)));
}
