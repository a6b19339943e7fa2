#include "goals.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/process.h"
#include "tools/lab/verdict/verdict.h"

using namespace valbench;

namespace lab {

std::vector<InputSet> GoalSets() {
    std::vector<InputSet> sets(6);
    auto at = [&](GoalInputs inputs) -> InputSet& {
        return sets[static_cast<std::size_t>(inputs)];
    };
    at(GoalInputs::kSpecimen) = TextSet("27959");
    at(GoalInputs::kDecimals) = CorpusSet("decimals", DecimalsCorpus(), CorpusNumbers::kMixed);
    at(GoalInputs::kPointOne) = TextSet("0.1");
    at(GoalInputs::kInts) = CorpusSet("ints", IntsCorpus(), CorpusNumbers::kWhole);
    at(GoalInputs::kCoordinates) =
        CorpusSet("coordinates", CoordinatesCorpus(), CorpusNumbers::kWhole);
    at(GoalInputs::kMoney) = CorpusSet("money", MoneyCorpus(), CorpusNumbers::kWhole);
    return sets;
}

std::vector<std::string> GoalSubjects() {
    std::vector<std::string> names;
    for (const GoalSpec& g : kGoals) {
        for (const char* name : {g.ours, g.peer}) {
            bool have = false;
            for (const std::string& n : names) have = have || n == name;
            if (!have) names.push_back(name);
        }
    }
    return names;
}

std::vector<GoalResult> EvaluateGoals(const Plan& plan, const Gathered& gathered, int processes,
                                      std::uint64_t seed) {
    // The cell of a subject on a goal's input set: by the subject's name (its value, not where a
    // copy of it lies) and the set's place in the plan.
    auto find = [&](std::string_view subject, GoalInputs inputs) {
        for (std::size_t i = 0; i < plan.cells.size(); ++i) {
            const Cell& cell = plan.cells[i];
            if (subject == cell.subject->name && cell.set == static_cast<std::size_t>(inputs)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    std::vector<GoalResult> results;
    for (const GoalSpec& g : kGoals) {
        const int ours = find(g.ours, g.inputs);
        const int peer = find(g.peer, g.inputs);
        GoalResult r{g.name, Estimate{NAN, NAN, NAN}, g.target, false};
        if (ours < 0 || peer < 0) {
            r.why = "not measured: a subject or its inputs are not in this run";
        } else {
            r.ratio = PairedRatio(plan, gathered, processes, static_cast<std::size_t>(ours),
                                  static_cast<std::size_t>(peer), seed);
            r.met = GoalMet(r.ratio, g.target);
            // Both cells' pairs with the baseline must be quiet in the same round, which a busy
            // run can leave too few of even where each cell alone has its ratio.
            if (std::isnan(r.ratio.median)) {
                r.why = "no ratio: too few rounds had both cells beside the baseline on a quiet "
                        "processor; give the run more --time";
            }
        }
        results.push_back(r);
    }
    return results;
}

GoalResult MeasureBatchGoal(std::uint64_t seed) {
    GoalResult r{"valconv --batch/C loop", Estimate{NAN, NAN, NAN}, kBatchGoalTarget, false};
    std::string& why = r.why;
    const std::string dir = platform::SelfDirectory();
    const std::string valconv = dir + "/valconv" + platform::kExecutableSuffix;
    // Beside the lab in a build folder; installed, in the package's own folder for helpers no
    // user runs (/usr/libexec/valbench beside /usr/bin).
    std::string peer = dir + "/valbench-batch-peer" + platform::kExecutableSuffix;
    const std::string installed =
        dir + "/" VALBENCH_LAB_HELPER_DIR "/valbench-batch-peer" + platform::kExecutableSuffix;
    std::error_code ignored;
    if (!std::filesystem::exists(peer, ignored) && std::filesystem::exists(installed, ignored)) {
        peer = installed;
    }
    // One file per run: labs run side by side (two builds' test suites on one machine) would
    // otherwise write, read and remove the same file, and one would time the other's half-written
    // or removed input.
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() /
        ("valbench-lab-batch-" + std::to_string(platform::CurrentProcessId()) + "-" +
         std::to_string(seed) + ".in");
    {
        // Whole numbers and decimals, as hex bytes after "val ".
        std::vector<Input> texts = DecimalsCorpus();
        for (const Input& in : IntsCorpus()) texts.push_back(in);
        std::ofstream file(input, std::ios::binary);
        std::string line;
        static constexpr char kHex[] = "0123456789abcdef";
        for (int i = 0; i < kBatchLines; ++i) {
            line = "val ";
            for (unsigned char ch : texts[static_cast<std::size_t>(i) % texts.size()].text) {
                line += kHex[ch >> 4];
                line += kHex[ch & 15];
            }
            line += '\n';
            file << line;
        }
        if (!file) {
            why = "cannot write " + input.string();
            return r;
        }
    }
    using Clock = std::chrono::steady_clock;
    auto timed = [&](const std::string& program, std::vector<std::string> args, double& seconds) {
        const Clock::time_point start = Clock::now();
        const int code =
            platform::RunProgram(program, args, input.string(), platform::kNullDevice, why);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (code != 0 && why.empty()) why = program + " exited with " + std::to_string(code);
        return code == 0;
    };
    WorkerSamples ratios;
    for (int pair = 0; pair < kBatchPairs; ++pair) {
        double ours = 0, theirs = 0;
        // Alternating which goes first, so a warm cache favours neither.
        const bool oursFirst = pair % 2 == 0;
        if (oursFirst && !timed(valconv, {"--batch"}, ours)) break;
        if (!timed(peer, {}, theirs)) break;
        if (!oursFirst && !timed(valconv, {"--batch"}, ours)) break;
        ratios.push_back({ours / theirs});
    }
    std::filesystem::remove(input);
    if (static_cast<int>(ratios.size()) < kBatchPairs) return r;
    const Interval i = BootstrapMedian(ratios, seed);
    r.ratio = Estimate{PooledMedian(ratios), i.low, i.high};
    r.met = GoalMet(r.ratio, r.target);
    return r;
}

std::string GoalLine(const GoalResult& g) {
    char text[256];
    std::snprintf(text, sizeof text, "goal %s ratio %.3f [%.3f, %.3f] target %.2f %s",
                  g.name.c_str(), g.ratio.median, g.ratio.low, g.ratio.high, g.target,
                  g.met ? "met" : "missed");
    return g.why.empty() ? std::string(text) : std::string(text) + " (" + g.why + ")";
}

} // namespace lab
