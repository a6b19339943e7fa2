#include "run.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "bench/real_services.h"
#include "goals.h"
#include "platform/cpuid.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "tools/lab/exit_codes.h"
#include "tools/lab/registry/corpus_file.h"
#include "tools/lab/report/format.h"
#include "tools/lab/run/estimate.h"
#include "tools/lab/run/measure.h"
#include "tools/lab/run/simulate.h"
#include "tools/lab/stats/random.h"
#include "tools/lab/summary/summarise.h"

using namespace valbench;

namespace lab {

namespace {

// A worker's start beside its plan: its process, the counter's rate (20 ms) and step, the canary.
constexpr double kWorkerStartSeconds = 0.04;

std::string Now() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", std::gmtime(&now));
    return text;
}

// The paths of the result files, each at most once: two outputs in one file would leave one of
// them, or a mix.
bool DistinctPaths(const RunOptions& o, std::string& twice) {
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

} // namespace

std::vector<std::string> SimulatedWorkerArguments(const RunOptions& o) {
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

bool PlanRun(const RunOptions& o, Plan& plan, std::string& label, std::string& sample,
             double& startSeconds) {
    const auto planning = std::chrono::steady_clock::now();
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
    // Subjects none of which reads what they were given would time nothing: a run of no cell
    // is no result (a wrong answer is one, and says so).
    if (plan.cells.empty() && plan.failures.empty()) {
        std::cerr << "valbench-lab: no subject asked for reads " << label << " (each set "
                  << "holds texts of a kind none of them reads; see --help)\n";
        return false;
    }
    // What a worker takes before its first round: its plan (read from a sample, not a large
    // file), the counter's rate and step, the canary.
    startSeconds =
        (sample.empty()
             ? std::chrono::duration<double>(std::chrono::steady_clock::now() - planning).count()
             : 0) +
        kWorkerStartSeconds;
    return true;
}

RunSetting SettingOf(const RunOptions& o, const std::string& label) {
    RunSetting setting;
    const platform::CpuInfo cpu = platform::ReadCpuInfo();
    const platform::MachineDescription machine = platform::DescribeMachine();
    setting.date = Now();
    setting.cpuModel = cpu.model;
    setting.hypervisor = cpu.hypervisor;
    setting.invariantTsc = cpu.invariantTsc;
    setting.hostName = machine.hostName;
    setting.numCpus = machine.numCpus;
    setting.cpuScalingEnabled = machine.cpuScalingEnabled;
    for (const platform::CacheDescription& c : machine.caches) {
        setting.caches.push_back(CacheInfo{c.type, c.level, c.size, c.numSharing});
    }
    setting.inputs = label;
    setting.seed = o.run.seed;
    setting.plannedProcesses = o.run.processes;
    return setting;
}

int RunLab(const RunOptions& o, const Plan& plan, const std::string& label,
           const std::string& sample, double startSeconds, std::vector<std::string> arguments,
           std::chrono::steady_clock::time_point started) {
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
    auto used = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    // Said before the run, not found after it: a run that will go well beyond its time.
    if (!plan.cells.empty() && !o.simulate && o.run.seconds > 0) {
        const double tscHz = MeasureTscHz<RealServices>(10);
        const double roundSeconds = RoundTicks(plan, TimeBlocks(plan)) / tscHz;
        const double before = used();
        const ExpectedTime e = ExpectRun(o.run, roundSeconds, startSeconds, before);
        if (e.seconds > (1 + kOverrunShare) * o.run.seconds) {
            std::cerr << "valbench-lab: warning: this run will take about " << About(e.seconds)
                      << " s, not the " << Number(o.run.seconds) << " s of --time: a round of its "
                      << plan.cells.size() << " cells takes about " << About(e.roundSeconds)
                      << " s, and each worker runs a warm-up round and at least "
                      << kMinWorkerRounds << " more (" << e.workers << " of " << o.run.processes
                      << " workers)";
            if (before > kOverrunShare * o.run.seconds)
                std::cerr << "; reading and checking the inputs took " << About(before) << " s";
            std::cerr << "\n";
        }
    }
    // The workers have what the parent's start left of the time; each is told so.
    WorkerOptions run = o.run;
    if (!o.simulate && run.seconds > 0) {
        run.seconds = WorkersSeconds(o.run.seconds, used());
        arguments.insert(arguments.end(), {"--worker-time", std::to_string(run.seconds)});
    }
    LabReport report;
    Gathered gathered;
    const RunSetting setting = SettingOf(o, label);
    if (o.simulate) {
        // The plan above checked every answer natively; the worker under the simulator counts.
        SimulatedRun run;
        std::string why;
        if (!plan.cells.empty() && !RunSimulated("", workerArguments, run, why)) {
            std::cerr << "valbench-lab: the simulated worker failed (" << why << ")\n";
            return kExitWorker;
        }
        if (!SummariseSimulated(plan, run, setting, report, why)) {
            std::cerr << "valbench-lab: " << why << "\n";
            return kExitWorker;
        }
    } else {
        // The workers get the same options, --quick included, and so make the same plan.
        if (!plan.cells.empty() && !RunWorkers(run, arguments, PlanDigest(plan), gathered))
            return kExitWorker;
        report = Summarise(plan, gathered, setting);
    }

    if (o.goals) {
        for (const GoalResult& g : EvaluateGoals(plan, gathered, o.run.processes, o.run.seed)) {
            std::cout << GoalLine(g) << "\n";
        }
        std::cout << GoalLine(MeasureBatchGoal(o.run.seed)) << "\n";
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

} // namespace lab
