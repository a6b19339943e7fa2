// valbench-lab: how fast are our conversions next to what a user would pick instead, with
// figures a second run reproduces: fresh worker processes, rounds in shuffled order, paired
// ratios with intervals that include the variation between processes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "bench/real_services.h"
#include "platform/files.h"
#include "platform/simulator.h"
#include "runtime/x87.h"
#include "tools/cli/words.h"
#include "tools/lab/commands/ab.h"
#include "tools/lab/commands/compare.h"
#include "tools/lab/commands/goals.h"
#include "tools/lab/commands/run.h"
#include "tools/lab/exit_codes.h"
#include "tools/lab/registry/corpus_file.h"
#include "tools/lab/report/format.h"
#include "tools/lab/report/reporter.h"
#include "tools/lab/run/workers.h"

using namespace valbench;

#ifndef VALBENCH_VERSION
// Used when the build defines no version, so that --version still has something to print.
#define VALBENCH_VERSION "unknown"
#endif

using namespace lab;

namespace {

// Everything printed must have reached standard output: a failed write is a failure.
int Finish(int code) {
    // `code` survives only when standard output could be finished; otherwise kExitOutput replaces
    // it, even where it already told of another failure.
    std::string why;
    if (platform::FinishStandardOutput(why)) return code;
    std::cerr << "valbench-lab: cannot write to standard output: " << why << "\n";
    return kExitOutput;
}

// A paragraph broken into lines of at most kHelpWidth characters, at blanks.
constexpr std::size_t kHelpWidth = 88;
// Fills each line as far as it goes: a line of 80 characters still takes a word of 7 (80 + 1 + 7 =
// 88), while a word of 8 starts the next line. A word longer than kHelpWidth is not cut but gets a
// line of its own.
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
        // Steps over the blank; after the last word this lies past the end of the paragraph and
        // stops the loop.
        at = end + 1;
    }
    // The last line is still in `line`, and gets no line break: the caller adds what should
    // follow.
    return out + line;
}

// The options; false with the exit code when the program is done (help, version, an error).
bool ParseOptions(int argc, char** argv, RunOptions& o, int& code) {
    const WorkerOptions defaults;
    // The figures in this text are taken from the constants, so the help follows when one of them
    // changes.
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
        // Pads the name so that the descriptions line up: "decimals" has 8 characters and gets 6
        // blanks. The cap of 13 leaves at least one blank after a long name and keeps the unsigned
        // subtraction from wrapping round.
        corpora += "  " + name + std::string(14 - std::min<std::size_t>(name.size(), 13), ' ') +
                   c.holds + "\n";
    }
    // Only the prose goes through Wrapped. It breaks at blanks and takes a line break for a part
    // of a word, so the corpus list, with its columns, has to stay outside.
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
    // The help reads its default from `o` before anything is parsed, so the caller must pass in a
    // RunOptions that still holds its initial values. The same goes for --baseline.
    app.add_option("--text", o.text, "one text to read (default " + o.text + ")");
    app.add_option("--corpus", o.corpus,
                   "a built-in corpus (below) or a file with one text a line");
    app.add_option("--subjects", o.subjects, "subjects to time (default all; see --list)")
        ->delimiter(',');
    app.add_option("--baseline", o.baseline,
                   "subject the ratios are taken to (default " + o.baseline + ")");
    // The limits apply to what is typed. The steps after parsing may set o.run.seconds to a value
    // outside them, such as the 0 of --quick.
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
    // Output i of kFileOutputs writes its path to o.paths[i], so a new row in that table is enough
    // to give the command line a new option. A path stays empty when its option is not given.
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
    // Any index from 0 up makes this process a worker; main takes the initial -1 for the parent.
    app.add_option("--worker", o.worker, "(internal) run as worker N")->group("");
    app.add_flag("--paced", o.paced, "(internal) as worker, measure when told")->group("");
    app.add_option("--cpu", o.run.cpu, "(internal) as paced worker, stay on this processor")
        ->group("");
    app.add_flag("--print-plan", o.printPlan, "(internal) print the plan's cells")->group("");
    app.add_option("--silence", o.run.silence,
                   "(internal) stop a worker silent for this many seconds (default 60)")
        ->check(CLI::Range(0.1, 3600.0))
        ->group("");
    app.add_option("--corpus-sample", o.sample, "(internal) as worker, the texts of --corpus")
        ->group("");
    app.add_option("--worker-time", o.workerTime,
                   "(internal) as worker, the seconds the parent left for the workers")
        ->check(CLI::PositiveNumber)
        ->group("");
    // Kept out of RunOptions because the question is answered in this function and no caller needs
    // to know of it.
    bool version = false;
    app.add_flag("--list", o.list, "list the subjects");
    app.add_flag("-V,--version", version, "print the version");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError in CLI11, so its handler has to come first; the
        // other way round, --help would end as a usage error.
        std::cout << app.help();
        code = Finish(kExitOk);
        return false;
    } catch (const CLI::ParseError& e) {
        // Nothing has gone to standard output on this path, so the code is set without Finish.
        std::cerr << "valbench-lab: " << cli::Refusal(app, e, argc, argv) << "\n";
        code = kExitUsage;
        return false;
    }
    // Looked at only after a successful parse: --version beside an unknown option is still a usage
    // error, but it comes before the checks on --simulate below.
    if (version) {
        std::cout << "valbench-lab " << VALBENCH_VERSION << "\n";
        code = Finish(kExitOk);
        return false;
    }
    if (o.simulate) {
        // One count of each cell says all there is: no time to spread, no workers to repeat.
        for (const char* timed : {"--time", "--processes", "--quick", "--goals"}) {
            // The count says whether the option was given, not what it holds, so --time is refused
            // here even with its default value.
            if (app.count(timed) == 0) continue;
            std::cerr << "valbench-lab: " << timed
                      << " is for timed runs; --simulate counts each cell once, in one worker\n";
            code = kExitUsage;
            return false;
        }
    }
    // A quick run: kQuickProcesses workers of the fewest rounds each, unless told otherwise.
    if (o.quick && app.count("--time") == 0) o.run.seconds = 0;
    // What the user gives wins, each option by itself: `--quick --processes 8` runs 8 workers of
    // the fewest rounds, and `--quick --time 5` runs kQuickProcesses workers with 5 seconds.
    if (o.quick && app.count("--processes") == 0) o.run.processes = kQuickProcesses;
    // Has to come last: a worker is given the parent's command line, so the --time or --quick in
    // it would otherwise override the share of time the parent worked out.
    if (o.worker >= 0 && o.workerTime > 0) o.run.seconds = o.workerTime;
    return true;
}

int ListSubjects() {
    for (const Subject& s : Subjects<RealServices>()) {
        std::cout << s.name << "  (" << FamilyName(s.family) << "; " << s.platforms << ")\n";
    }
    return kExitOk;
}

int Compare(int argc, char** argv) {
    // The program's name, the word `compare` and exactly two files make four.
    if (argc != 4) {
        std::cerr << "usage: valbench-lab compare OLD.json NEW.json\n";
        return kExitUsage;
    }
    return CompareRuns(std::cout, std::cerr, argv[2], argv[3]);
}

// `ab OLD NEW [--json-old FILE] [--json-new FILE] [run options]`.
int Ab(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: valbench-lab ab OLD NEW [--json-old FILE] [--json-new FILE] "
                     "[options]\n";
        return kExitUsage;
    }
    // The two builds are taken by position, so they must come directly after `ab`, ahead of every
    // option.
    AbSides sides{argv[2], argv[3], "", ""};
    std::vector<std::string> rest;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        // ParseOptions does not know these two, so they are taken out with their files: `ab A B
        // --json-old x.json --quick` leaves only `--quick` in `rest`. Without a file after it, the
        // option lands in `rest` as well and is refused there as unknown.
        if ((a == "--json-old" || a == "--json-new") && i + 1 < argc) {
            (a == "--json-old" ? sides.oldJson : sides.newJson) = argv[++i];
        } else {
            rest.push_back(a);
        }
    }
    std::vector<char*> args{argv[0]};
    // CLI11 expects the program's name in front, hence argv[0] above. The pointers reach into the
    // strings of `rest`, which must not be changed or resized as long as `args` is in use.
    for (std::string& a : rest) args.push_back(a.data());
    RunOptions o;
    int code = 0;
    // `code` is set on each path that returns false, and is kExitOk after --help or --version.
    if (!ParseOptions(static_cast<int>(args.size()), args.data(), o, code)) return code;
    bool files = false;
    // One path is enough: the files of kFileOutputs belong to a single run, whereas ab names one
    // file for each side.
    for (const std::string& path : o.paths) files = files || !path.empty();
    if (files || o.csv || o.goals || o.list || o.worker >= 0 || o.paced) {
        std::cerr << "valbench-lab: ab takes the run's options and --json-old, --json-new only\n";
        return kExitUsage;
    }
    std::string valgrind, why;
    // Asked before the plan is made, so that a machine without valgrind is told at once. Only the
    // answer counts here; the path found is not passed on.
    if (o.simulate && !platform::FindValgrind(valgrind, why)) {
        std::cerr << "valbench-lab: --simulate is not available: " << why << "\n";
        return kExitUsage;
    }
    Plan plan;
    std::string label, sample; // each build samples a large corpus file itself
    double startSeconds = 0;
    // PlanRun has already printed the reason.
    if (!PlanRun(o, plan, label, sample, startSeconds)) return kExitUsage;
    if (o.simulate) {
        return RunSimulatedAb(sides, plan, rest, SimulatedWorkerArguments(o), SettingOf(o, label),
                              std::cout, std::cerr);
    }
    return RunAb(sides, plan, o.run, rest, SettingOf(o, label), std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    // --time is the whole run's, from here.
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // Stands before the first branch, so that the parent, the workers, `compare` and `ab` all pass
    // through it before they do any work.
    x87::LoadStandingControlWord();
    // The two commands are recognised only as the first word, before CLI11 sees the line. The test
    // of argc keeps argv[1] from being read when no argument was given.
    if (argc >= 2 && std::string(argv[1]) == "compare") return Finish(Compare(argc, argv));
    if (argc >= 2 && std::string(argv[1]) == "ab") return Finish(Ab(argc, argv));
    RunOptions o;
    int code = 0;
    // No Finish here: ParseOptions has already called it where it wrote to standard output.
    if (!ParseOptions(argc, argv, o, code)) return code;
    // Answered before the plan is made, so the list does not depend on a usable text or corpus.
    if (o.list) return Finish(ListSubjects());
    std::string valgrind, why;
    // Only the parent looks for valgrind; a worker skips the search.
    if (o.simulate && o.worker < 0 && !platform::FindValgrind(valgrind, why)) {
        std::cerr << "valbench-lab: --simulate is not available: " << why << "\n";
        return kExitUsage;
    }
    Plan plan;
    std::string label, sample;
    double startSeconds = 0;
    // A worker comes through here too and makes the plan again from its own options, which is why
    // these must lead to the same cells as the parent's.
    if (!PlanRun(o, plan, label, sample, startSeconds)) return kExitUsage;
    if (o.printPlan) {
        for (const Cell& cell : plan.cells) std::cout << cell.name << "\n";
        return Finish(kExitOk);
    }
    if (o.worker >= 0) {
        // Tested before `paced`, which therefore has no effect on a simulated worker. Of the
        // worker options only the seed is passed on.
        if (o.simulate) return Finish(RunSimulatedWorker(plan, o.run.seed));
        return Finish(o.paced ? RunPacedWorker(plan, o.run, o.worker)
                              : RunWorker(plan, o.run, o.worker));
    }
    // The arguments are copied without the program's name. `started` was taken at the top of main,
    // so parsing and planning count towards --time.
    return Finish(RunLab(o, plan, label, sample, startSeconds,
                         std::vector<std::string>(argv + 1, argv + argc), started));
}
