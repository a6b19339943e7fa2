// The lab apart from its statistics: the registry's checks, the plan, the round order, the
// workers' protocol, the summary and its warnings, the outputs, and the comparison of two runs.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../bench/scripted_services.h" // the scripted counter of the benchmark's own tests
#include "bench/real_services.h"
#include "platform/counters.h"
#include "platform/fault_hooks.h"
#include "platform/process.h"
#include "platform/simulator.h"
#include "tests/support/bits.h"
#include "tools/lab/commands/ab.h"
#include "tools/lab/commands/compare.h"
#include "tools/lab/commands/goals.h"
#include "tools/lab/registry/exact.h"
#include "tools/lab/report/reporter.h"
#include "tools/lab/run/measure.h"
#include "tools/lab/run/protocol.h"
#include "tools/lab/run/simulate.h"
#include "tools/lab/run/workers.h"
#include "tools/lab/summary/context.h"
#include "tools/lab/summary/summarise.h"
#include "tools/lab/verdict/verdict.h"

using namespace valbench;

namespace {

using namespace lab;

using Real = RealServices;

std::vector<const Subject*> Named(std::initializer_list<const char*> names) {
    std::vector<const Subject*> subjects;
    for (const char* n : names) {
        subjects.push_back(FindSubject<Real>(n));
        EXPECT_NE(subjects.back(), nullptr) << n;
    }
    return subjects;
}

std::vector<const Subject*> All() {
    std::vector<const Subject*> subjects;
    for (const Subject& s : Subjects<Real>()) subjects.push_back(&s);
    return subjects;
}

// Each row's check sees that row's own answer: broken one at a time, every subject is caught
// on "27959" and no other is. The empty calls give no answer to break.
TEST(LabRegistry, EveryRowsCheckCatchesItsOwnWrongAnswer) {
    std::set<std::string> names;
    for (const Subject& s : Subjects<Real>()) {
        EXPECT_TRUE(names.insert(s.name).second) << s.name;
        BreakSubjectForTest(s.name);
        const Plan plan = MakePlan({TextSet("27959")}, All(), rows::kVal);
        BreakSubjectForTest("");
        if (s.family == Family::kCall) {
            EXPECT_TRUE(plan.failures.empty()) << s.name;
            continue;
        }
        ASSERT_EQ(plan.failures.size(), 1u) << s.name;
        EXPECT_EQ(plan.failures[0].subject, std::string(s.name) + "/27959");
    }
    for (const char* ours : {"VAL", "VALL", "VALF", "VAL64", "Vorn", "NumToText"}) {
        ASSERT_NE(FindSubject<Real>(ours), nullptr) << ours;
        EXPECT_TRUE(FindSubject<Real>(ours)->ours) << ours;
    }
    EXPECT_EQ(FindSubject<Real>("no such subject"), nullptr);
}

TEST(LabRegistry, EverySubjectGivesWhatItMustOnEveryInputSet) {
    std::vector<InputSet> sets = {TextSet("27959"), TextSet("-12.5E-3"),
                                  CorpusSet("ints", IntsCorpus(), CorpusNumbers::kWhole),
                                  CorpusSet("decimals", DecimalsCorpus(), CorpusNumbers::kMixed),
                                  CorpusSet("radix", RadixCorpus(), CorpusNumbers::kWhole)};
    for (InputSet& s : ScalingSets()) sets.push_back(std::move(s));
    const Plan plan = MakePlan(std::move(sets), All(), rows::kVal);
    for (const Failure& f : plan.failures) {
        ADD_FAILURE() << f.subject << " on \"" << f.input << "\": " << f.why;
    }
    // Each family is timed somewhere, the writers on whole numbers and on decimals.
    std::set<std::string> cells;
    for (const Cell& c : plan.cells) cells.insert(c.name);
    for (const char* name :
         {"VAL/27959", "VALL/ints", "Vorn/27959", "VAL/decimals", "fast_float/decimals",
          "NumToText/ints", "NumToText/decimals", "snprintf(%.15Lg)/decimals", "VAL/radix",
          "VAL/dec-40", "VAL/int-18", "VALL/int-9"}) {
        EXPECT_TRUE(cells.count(name)) << name;
    }
    EXPECT_FALSE(cells.count("VALL/radix")) << "VALL reads no radix forms";
    EXPECT_FALSE(cells.count("VALL/dec-5")) << "integer readers sit out the decimal lengths";
}

TEST(LabRegistry, AWrongAnswerIsReportedAndNotTimed) {
    BreakSubjectForTest("VALL");
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL", "Vorn"}), rows::kVal);
    BreakSubjectForTest("");
    ASSERT_EQ(plan.failures.size(), 1u);
    EXPECT_EQ(plan.failures[0].subject, "VALL/27959");
    EXPECT_EQ(plan.failures[0].input, "27959");
    EXPECT_NE(plan.failures[0].why.find("27960"), std::string::npos) << plan.failures[0].why;
    ASSERT_EQ(plan.cells.size(), 2u);
    EXPECT_EQ(plan.cells[0].name, "VAL/27959");
    EXPECT_EQ(plan.cells[1].name, "Vorn/27959");
    EXPECT_EQ(plan.cells[1].baseline, 0) << "ratios go to VAL on the same inputs";
}

// A simulated worker's plan judges no answer (its arithmetic is the simulator's); its parent's,
// made natively, has already refused the wrong one.
TEST(LabRegistry, AnUnjudgedPlanKeepsEveryCell) {
    BreakSubjectForTest("VALL");
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL", "Vorn"}), rows::kVal,
                               Answers::kUnjudged);
    BreakSubjectForTest("");
    EXPECT_TRUE(plan.failures.empty());
    ASSERT_EQ(plan.cells.size(), 3u);
    EXPECT_EQ(plan.cells[1].name, "VALL/27959");
}

// Outside Valgrind (and in the Windows build) the client requests do nothing, and a simulated
// worker refuses to run.
TEST(LabSimulated, OutsideValgrindTheClientRequestsDoNothing) {
    EXPECT_FALSE(platform::UnderValgrind());
    platform::StartCounting();
    platform::StopCounting("cell 0");
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL"}), rows::kVal);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunSimulatedWorker(plan, 1), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "valbench-lab: a simulated worker runs under callgrind only\n");
}

// A dump as callgrind writes it at a client request: the counts of its summary by the names of
// its events (those left out at the end are zero), the label and the simulator's name.
TEST(LabSimulated, ReadsACallgrindDump) {
    const std::string head = "# callgrind format\nversion: 1\ncreator: callgrind-3.19.0\n"
                             "desc: I1 cache: 32768 B, 64 B, 8-way associative\n"
                             "desc: Trigger: Client Request: cell 3\n\npositions: line\n";
    const std::string events = "events: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw Bc Bcm Bi Bim\n";
    std::string creator, label, why;
    SimulatedCounts n;
    ASSERT_TRUE(ReadCallgrindDump(head + events +
                                      "summary: 6017 1000 1007 3 5 7 1 2 4 1000 10 6 2"
                                      "\n\nfn=(1) main\n58 6017\n",
                                  creator, label, n, why))
        << why;
    EXPECT_EQ(creator, "callgrind-3.19.0");
    EXPECT_EQ(label, "cell 3");
    EXPECT_EQ(n, (SimulatedCounts{.instructions = 6017,
                                  .l1Misses = 3 + 5 + 7,
                                  .llMisses = 1 + 2 + 4,
                                  .branches = 1006,
                                  .mispredicts = 12}));
    EXPECT_DOUBLE_EQ(EstimatedCycles(n), 6017 + 10 * 12 + 10 * 15 + 100 * 7);
    ASSERT_TRUE(ReadCallgrindDump(head + events + "summary: 6017 1000\n", creator, label, n, why));
    EXPECT_EQ(n, (SimulatedCounts{.instructions = 6017}));
    // Without the cache and branch simulation, or without counts, it is no dump to read.
    EXPECT_FALSE(ReadCallgrindDump(head + "events: Ir\nsummary: 6017\n", creator, label, n, why));
    EXPECT_EQ(why, "a callgrind dump without I1mr (run without the cache and branch simulation)");
    EXPECT_FALSE(ReadCallgrindDump(head + events, creator, label, n, why));
    EXPECT_FALSE(ReadCallgrindDump("events: Ir\nsummary: 1\n", creator, label, n, why));
    EXPECT_EQ(why, "not a callgrind dump");
}

// The orders a seed gives, the same on every platform (worked out with lab_golden/figures.py's
// generator): a run with the same seed measures in the same order everywhere.
TEST(LabRun, RoundOrdersAreFixedByTheSeedWorkerAndRound) {
    struct Case {
        std::uint64_t seed;
        int worker, round;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {1, 0, 1, {2, 5, 4, 3, 7, 6, 0, 1}},
        {1, 2, 3, {0, 7, 3, 1, 6, 2, 4, 5}},
        {2, 0, 1, {5, 1, 7, 3, 4, 6, 0, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundOrder(8, c.seed, c.worker, c.round), c.order)
            << "seed " << c.seed << ", worker " << c.worker << ", round " << c.round;
    }
}

TEST(LabRun, AMeasuredRoundHasEveryCellAndAClockFactor) {
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL", "NumToText"}), rows::kVal);
    const Canary canary;
    const Round r = MeasureRound<Real>(plan, canary, 1, 0, 1, false);
    ASSERT_EQ(r.ticks.size(), 3u);
    for (double t : r.ticks) EXPECT_GT(t, 0);
    EXPECT_GT(r.ticksPerCycle, 0);
    EXPECT_TRUE(r.cycles.empty()) << "no counters asked for";
    EXPECT_GT(r.canary, 0);
}

// The clock probe on a scripted counter: ticks per core cycle are the difference of the fastest
// long and short chains over the 20,000 additions between them, whatever the readings' own cost
// and the slower tries; a counter that shows no difference gives the stated 1.
TEST(LabRun, TheClockProbeGivesTheScriptedCountersRate) {
    struct Case {
        const char* name;
        double factor;      // ticks per core cycle the script shows
        CycleCount reading; // the cost of a pair of readings, in both chains alike
        double due;
    };
    const Case cases[] = {
        {"a counter at the core's clock", 1.0, 40, 1.0},
        {"a counter faster than the core", 1.25, 40, 1.25},
        {"a counter slower than the core", 0.8, 90, 0.8},
        {"a counter that does not move", 0.0, 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted::Reset();
        for (int k = 0; k < 9; ++k) {
            // Every other try slowed, by a tenth: the fastest of each chain counts.
            const double slow = k % 2 ? 1.1 : 1.0;
            const CycleCount start = 1000000 * (k + 1);
            const auto chain = [&](int additions) {
                return static_cast<CycleCount>(additions * c.factor * slow) + c.reading;
            };
            Scripted::serialisedReadings.insert(
                Scripted::serialisedReadings.end(),
                {start, start + chain(1000), start + 500000, start + 500000 + chain(21000)});
        }
        EXPECT_DOUBLE_EQ(ProbeTicksPerCycle<Scripted>(), c.due);
        EXPECT_EQ(Scripted::nextSerialised, Scripted::serialisedReadings.size());
    }
}

// Two stand-in subjects whose measurements follow a script, round after round, so that what a
// round keeps of a cell's visits is known: the smallest, not the first or the last.
namespace scripted {
constexpr CycleCount kCell[] = {5000, 3000, 4000, 3500, 6000};
constexpr CycleCount kBase[] = {9000, 7000, 8000, 7500, 9500, 8800, 7200, 9100, 7700, 8300};
int cellCalls = 0, baseCalls = 0;
const char* const kCellName = "scripted-cell";
const char* const kBaseName = "scripted-base";
bool Any(const Input&) {
    return true;
}
bool Right(const Input&, const LabText&, std::string&) {
    return true;
}
CycleCount Cell(const CellData&) {
    return kCell[cellCalls++ % std::size(kCell)];
}
CycleCount Base(const CellData&) {
    return kBase[baseCalls++ % std::size(kBase)];
}
void Run(const CellData&) {}
const Subject kSubjects[] = {
    {kBaseName, Family::kInteger, Direction::kReads, "Linux, Windows", true, Any, Right, Base, Run},
    {kCellName, Family::kInteger, Direction::kReads, "Linux, Windows", true, Any, Right, Cell, Run},
};
} // namespace scripted

TEST(LabRun, ARoundKeepsTheSmallestOfEachCellsVisits) {
    using namespace scripted;
    const Plan plan =
        MakePlan({TextSet("27959")}, {&kSubjects[0], &kSubjects[1]}, kSubjects[0].name);
    ASSERT_EQ(plan.cells.size(), 2u);
    ASSERT_EQ(plan.cells[1].baseline, 0);
    const double calls = static_cast<double>(plan.cells[1].Data().Calls());
    cellCalls = baseCalls = 0;
    const Canary canary;
    const Round r = MeasureRound<Real>(plan, canary, 1, 0, 1, false);
    EXPECT_EQ(cellCalls, kVisits);
    EXPECT_EQ(baseCalls, 2 * kVisits) << "its own visits and one beside each of the cell's";
    EXPECT_EQ(r.ticks[1], 3000 / calls) << "the smallest of 5000, 3000, 4000, 3500, 6000";
    // The baseline's ten measurements are shared out between its own visits and those beside
    // the cell by the shuffled orders: the smallest of all goes to one of the two, and the
    // other's is the smallest of five others.
    const double own = r.ticks[0] * calls, beside = r.beside[1] * calls;
    EXPECT_EQ(std::min(own, beside), 7000);
    const double other = std::max(own, beside);
    EXPECT_NE(std::find(std::begin(kBase), std::end(kBase), other), std::end(kBase)) << other;
    EXPECT_GE(std::count_if(std::begin(kBase), std::end(kBase),
                            [&](CycleCount v) { return static_cast<double>(v) > other; }),
              4);

    // A paced worker keeps the smallest of the visits it is told to make (after its warm-up
    // round, which takes the script round once).
    std::istringstream steps("round 2\ncell 1\ncell 1\ncell 1\nend\n");
    std::streambuf* const input = std::cin.rdbuf(steps.rdbuf());
    cellCalls = baseCalls = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunPacedWorker(plan, WorkerOptions{.noCounters = true}, 0), 0);
    std::cin.rdbuf(input);
    std::istringstream out(testing::internal::GetCapturedStdout());
    Gathered paced;
    std::string line, why;
    while (std::getline(out, line)) {
        if (line != kPacedReady && line != kPacedBegun && line != kPacedMeasured) {
            ASSERT_TRUE(ReadWorkerLine(line, paced, why)) << why;
        }
    }
    ASSERT_EQ(paced.rounds.size(), 1u);
    EXPECT_EQ(paced.rounds[0].ticks[1], 3000 / calls) << "the smallest of 5000, 3000, 4000";
}

// A visit's trials, as the help gives them: 20 of a hot block, 4 of a long one (once they have
// taken 800,000 ticks; more of a block between), 2 of a cold one, on a scripted counter.
// A round keeps the smallest reading of a cell's visits; a careful measurement at 0 or below
// (its calibration took longer than the block, as on a busy host) is no reading, and a round
// with none keeps NaN, which no figure counts.
TEST(LabRun, ARoundKeepsItsSmallestReadingAndNoneBelowZero) {
    struct Case {
        const char* name;
        std::vector<double> visits;
        double kept; // NaN: none
    };
    const Case cases[] = {
        {"the smallest", {5, 3, 4, 3.5, 6}, 3},
        {"a negative one is no reading", {5, -1, 4, 3.5, 6}, 3.5},
        {"nor is zero", {0, 5, 4, 6, 7}, 4},
        {"none at all", {-2, 0, -1, -3, -0.5}, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double kept = 1;
        for (std::size_t v = 0; v < c.visits.size(); ++v)
            KeepSmallest(kept, c.visits[v], static_cast<int>(v));
        if (std::isnan(c.kept)) {
            EXPECT_TRUE(std::isnan(kept)) << kept;
        } else {
            EXPECT_EQ(kept, c.kept);
        }
    }
}

TEST(LabRun, AVisitRunsTwentyTrialsFourOfALongBlockTwoOfACold) {
    struct Case {
        const char* name;
        bool cold;
        CycleCount trialTicks;
        int trials;
    };
    const Case cases[] = {
        {"a hot block", false, 1000, 20},
        {"a long hot block", false, 300000, 4},
        {"a block between: 800,000 ticks are 8 trials", false, 100000, 8},
        {"a cold block", true, 1000, 2},
    };
    const std::vector<long double> numbers(100, 27959.0L);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted::Reset();
        Scripted::AddTrials(c.cold ? 2 : 20, 10); // the calibration
        Scripted::AddTrials(20, c.trialTicks);
        CellData data{nullptr, &numbers};
        data.passes = 5;
        data.cold = c.cold;
        std::size_t calls = 0;
        (void)rows::MeasureBlock<Scripted>(numbers, data, [&](long double) { ++calls; });
        EXPECT_EQ(calls, static_cast<std::size_t>(c.trials) * data.Calls());
    }
}

// A cold block's trials: each walks every input once, and no two trials of a round walk alike.
TEST(LabRun, ColdWalksVisitEveryInputOnceInANewOrder) {
    for (std::size_t count : {1u, 2u, 7u, 200u, 16384u}) {
        SCOPED_TRACE(count);
        const std::vector<Walk> walks = Walks(count, 42, kColdTrials);
        ASSERT_EQ(walks.size(), static_cast<std::size_t>(kColdTrials));
        std::set<std::pair<std::size_t, std::size_t>> distinct;
        for (const Walk& w : walks) {
            std::vector<std::size_t> order(count);
            std::iota(order.begin(), order.end(), std::size_t{0});
            std::vector<int> seen(count);
            rows::WalkInputs(order, w, [&](std::size_t i) { ++seen[i]; });
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<std::ptrdiff_t>(count));
            distinct.insert({w.start, w.stride});
        }
        if (count >= 200) {
            EXPECT_EQ(distinct.size(), walks.size());
        }
    }
    // Corpus cells are cold, single texts and lengths hot.
    const Plan plan =
        MakePlan({TextSet("27959"), CorpusSet("ints", IntsCorpus(), CorpusNumbers::kWhole)},
                 Named({"VALL"}), rows::kVal);
    ASSERT_EQ(plan.cells.size(), 2u);
    EXPECT_FALSE(plan.cells[0].Data().cold);
    EXPECT_TRUE(plan.cells[1].Data().cold);
    EXPECT_EQ(plan.cells[1].Data().Calls(), static_cast<std::size_t>(kCorpusTexts));
}

// A counter whose readings advance by a pattern of differences, over and over.
struct PatternCounter {
    static inline std::vector<CycleCount> steps;
    static inline CycleCount now = 0;
    static inline std::size_t next = 0;
    static CycleCount ReadTimeStampCounter() {
        now += steps[next++ % steps.size()];
        return now;
    }
};

TEST(LabRun, TheCountersStepIsFoundFromBackToBackReadings) {
    struct Case {
        const char* name;
        std::vector<CycleCount> steps;
        double step;
    };
    const Case cases[] = {
        // A hypervisor's 10 ns at 2445 MHz: 24.45 ticks, read as 24 or 25, sometimes two steps.
        {"coarse steps", {24, 25, 24, 49, 25, 24, 73, 25}, (24 + 25 + 24 + 25 + 24 + 25) / 6.0},
        // Single ticks: the differences are the reading's own cost, spread over many values.
        {"single ticks", {36, 38, 41, 37, 44, 39, 52, 40}, 1},
        {"readings that repeat", {0, 0, 1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternCounter::steps = c.steps;
        PatternCounter::next = 0;
        EXPECT_DOUBLE_EQ(MeasureTickStep<PatternCounter>(), c.step);
    }
}

RunSetting QuietSetting();

// A worker whose counters cannot be opened says why, and its rounds carry no counts: the
// parent then estimates the cycles from the clock probe.
TEST(LabRun, WithoutCoreCountersTheWorkerSaysSoAndSendsNoCounts) {
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VALL"}), rows::kVal);
    platform::ArmCounterOpenFailure();
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunWorker(plan, WorkerOptions{.seconds = 0.001, .processes = 1}, 4), 0);
    std::istringstream lines(testing::internal::GetCapturedStdout());
    Gathered g;
    std::string line, why;
    while (std::getline(lines, line)) ASSERT_TRUE(ReadWorkerLine(line, g, why)) << why;
    ASSERT_EQ(g.workers.size(), 1u);
    EXPECT_EQ(g.workers[0].worker, 4);
    EXPECT_FALSE(g.workers[0].counters);
    EXPECT_FALSE(g.workers[0].why.empty());
    ASSERT_EQ(g.rounds.size(), static_cast<std::size_t>(kMinWorkerRounds))
        << "the least rounds, the warm-up not sent";
    for (const Round& r : g.rounds) {
        EXPECT_EQ(r.worker, 4);
        EXPECT_EQ(r.ticks.size(), 1u);
        EXPECT_TRUE(r.cycles.empty());
    }
    const LabReport report = Summarise(plan, g, QuietSetting());
    EXPECT_FALSE(report.context.counters);
    EXPECT_EQ(report.context.countersWhy, g.workers[0].why);
    EXPECT_TRUE(std::isnan(report.cells[0].counterCycles));
}

// A gathered run made up: two workers, three rounds each, two cells, the second always twice
// the first; the clock factor 2 in every round.
Gathered MadeUpRun(bool counters, bool moved = false) {
    Gathered g;
    for (int w = 0; w < 2; ++w) {
        g.workers.push_back(WorkerInfo{
            .worker = w, .tscHz = 2e9, .counters = counters, .why = counters ? "" : "test: none"});
        for (int r = 1; r <= 3; ++r) {
            const double base = 10 + w + 0.1 * r;
            Round round{.worker = w,
                        .round = r,
                        .ticksPerCycle = 2.0,
                        .clockMoved = moved && r == 2,
                        .ticks = {base, 2 * base}};
            if (counters) {
                round.cycles = {base / 2, base};
                round.instructions = {30, 60};
            }
            g.rounds.push_back(round);
        }
    }
    return g;
}

RunSetting QuietSetting() {
    RunSetting c;
    c.date = "2026-12-22T15:00:00+00:00";
    c.cpuModel = "Test CPU";
    c.invariantTsc = true;
    c.inputs = "\"27959\"";
    c.seed = 1;
    c.plannedProcesses = 2;
    return c;
}

// A run's description keeps its setting and counts the workers that ran, not those asked for;
// a run that ran fewer says so, and one with no cell to time (no worker) runs none short.
TEST(LabSummary, TheDescriptionCountsTheWorkersThatRan) {
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL"}), rows::kVal);
    struct Case {
        const char* name;
        int planned;
        Gathered gathered;
        int processes;
        bool warned;
    };
    const Case cases[] = {
        {"all ran", 2, MadeUpRun(false), 2, false},
        {"time used after two", 5, MadeUpRun(false), 2, true},
        {"no worker ran", 5, Gathered{}, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetting setting = QuietSetting();
        setting.plannedProcesses = c.planned;
        const Context context = DescribeRun(setting, plan, c.gathered);
        EXPECT_EQ(context.cpuModel, "Test CPU");
        EXPECT_EQ(context.seed, 1u);
        EXPECT_EQ(context.plannedProcesses, c.planned);
        EXPECT_EQ(context.processes, c.processes);
        EXPECT_EQ(context.rounds, static_cast<int>(c.gathered.rounds.size()));
        bool warned = false;
        for (const std::string& w : Warnings(context, {}))
            warned = warned || w.find("the time was used after 2 of 5 worker processes") == 0;
        EXPECT_EQ(warned, c.warned);
    }
}

TEST(LabSummary, MediansIntervalsAndPairedRatios) {
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL"}), rows::kVal);
    const LabReport r = Summarise(plan, MadeUpRun(false), QuietSetting());
    ASSERT_EQ(r.cells.size(), 2u);
    EXPECT_EQ(r.context.rounds, 6);
    EXPECT_DOUBLE_EQ(r.context.ticksPerCycle, 2);
    EXPECT_DOUBLE_EQ(r.context.tscHz, 2e9);
    EXPECT_DOUBLE_EQ(r.cells[0].ticks.median, 10.7); // 10.1 .. 10.3 and 11.1 .. 11.3
    EXPECT_DOUBLE_EQ(r.cells[0].cycles.median, 10.7 / 2);
    EXPECT_LE(r.cells[0].ticks.low, 10.2);
    EXPECT_GE(r.cells[0].ticks.high, 11.2);
    // Paired round by round: exactly 2 in every round, so the interval is that point widened by
    // one step of the counter in each block: blocks of 500 calls (100 inputs, 5 passes) of 10.7
    // and 21.4 ticks.
    ASSERT_EQ(plan.cells[0].Data().Calls(), 500u);
    EXPECT_DOUBLE_EQ(r.cells[1].ratio.median, 2);
    const double oneTick = 2 * (1 / (10.7 * 500) + 1 / (21.4 * 500));
    EXPECT_NEAR(r.cells[1].ratio.low, 2 - oneTick, 1e-12);
    EXPECT_NEAR(r.cells[1].ratio.high, 2 + oneTick, 1e-12);
    // A counter that moves in steps of 24.5 ticks widens every interval by as much.
    Gathered coarse = MadeUpRun(false);
    for (WorkerInfo& w : coarse.workers) w.tickStep = 24.5;
    const LabReport c = Summarise(plan, coarse, QuietSetting());
    EXPECT_DOUBLE_EQ(c.context.tickStep, 24.5);
    EXPECT_NEAR(c.cells[1].ratio.high - 2, 24.5 * oneTick, 1e-12);
    EXPECT_NEAR(c.cells[0].ticks.high - r.cells[0].ticks.high, 23.5 / 500, 1e-12);
    EXPECT_EQ(r.cells[1].baseline, "VAL/27959");
    EXPECT_FALSE(r.context.counters);
    EXPECT_TRUE(std::isnan(r.cells[0].counterCycles));

    const LabReport withCounters = Summarise(plan, MadeUpRun(true), QuietSetting());
    EXPECT_TRUE(withCounters.context.counters);
    EXPECT_DOUBLE_EQ(withCounters.cells[1].instructions, 60);
    EXPECT_NE(Rendered(MakeTableReporter, withCounters).find("instr"), std::string::npos);
    EXPECT_NE(Rendered(MakeTableReporter, r).find("core counters: none (test: none)"),
              std::string::npos);
}

// The ticks count every round; a ratio counts only the pairs whose baseline, measured beside the
// cell, ran within 10 % of its median, on either side (on a busy processor each subject slows by
// its own amount). Each round's canary, baseline and verdict go into the JSON, and the table says
// how many pairs counted; a cell with no quiet pair, or with quiet pairs from one worker of
// several, has no ratio, and a warning names it.
TEST(LabSummary, RatiosFromQuietPairsTicksFromEveryRound) {
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL"}), rows::kVal);
    Gathered g;
    g.workers = {{.worker = 0, .tscHz = 2e9}};
    for (int i = 0; i < 6; ++i) {
        // Busy rounds 1 and 3: everything 50 % slower, the heavier cell twice as slow. In round 4
        // the processor slowed between the baseline beside VALL and VALL itself.
        const bool busy = i == 1 || i == 3;
        const double beside = busy ? 15.0 : i == 4 ? 10.9 : 10.2;
        g.rounds.push_back({.worker = 0,
                            .round = i,
                            .ticks = {busy ? 15.0 : 10.0, busy ? 40.0 : 20.0},
                            .beside = {0, beside},
                            .canary = busy ? 3000.0 + i : 2000.0 + i});
    }
    const RunSetting context = QuietSetting();
    const LabReport r = Summarise(plan, g, context);
    EXPECT_EQ(r.context.rounds, 6);
    EXPECT_DOUBLE_EQ(r.cells[0].ticks.median, 10);
    // VAL's median over its own (10 four times, 15 twice) and those beside VALL (10.2 three
    // times, 10.9, 15 twice) is 10.2: rounds 0, 2, 5 (beside 10.2) and 4 (10.9) are quiet, the
    // busy ones (15) are not. Over the VAL beside, not the round's own.
    EXPECT_DOUBLE_EQ(r.cells[1].ratio.median, 20 / 10.2);
    EXPECT_EQ(r.context.pairs, 6);
    EXPECT_EQ(r.context.quietPairs, 4);
    EXPECT_NE(Rendered(MakeTableReporter, r).find("from the 4 of 6 pairs on a quiet processor"),
              std::string::npos);
    const nlohmann::json j = nlohmann::json::parse(Rendered(MakeJsonReporter, r));
    std::vector<double> canaries, besides;
    std::vector<bool> quiet;
    for (const nlohmann::json& b : j["benchmarks"]) {
        if (b["run_type"] != "iteration") continue;
        if (b["run_name"] == "VAL/27959") canaries.push_back(b["canary"]);
        if (b["run_name"] == "VALL/27959") {
            besides.push_back(b["baseline_ticks"]);
            quiet.push_back(b["quiet"]);
        }
    }
    EXPECT_EQ(canaries, (std::vector<double>{2000, 3001, 2002, 3003, 2004, 2005}));
    EXPECT_EQ(besides, (std::vector<double>{10.2, 15, 10.2, 15, 10.9, 10.2}));
    EXPECT_EQ(quiet, (std::vector<bool>{true, false, true, false, true, true}));
    EXPECT_EQ(j["context"]["quiet_pairs"], 4);

    // A baseline beside a cell far faster than its usual time is no quiet pair either: such rare
    // readings came with ratios 18 to 43 % off the usual ones.
    g.rounds[5].beside[1] = 8.5;
    EXPECT_EQ(Summarise(plan, g, context).context.quietPairs, 3);

    // Every pair busy but two: the ratio comes from those, and a warning says how few. (VAL's own
    // rounds at 10 keep its median there.)
    for (Round& x : g.rounds) {
        x.ticks[0] = 10;
        x.beside[1] = 15;
    }
    g.rounds[0].beside[1] = g.rounds[2].beside[1] = 10.2;
    const LabReport few = Summarise(plan, g, context);
    EXPECT_DOUBLE_EQ(few.cells[1].ratio.median, 20 / 10.2);
    const std::string table = Rendered(MakeTableReporter, few);
    EXPECT_NE(table.find("from the 2 of 6 pairs on a quiet processor"), std::string::npos) << table;
    EXPECT_NE(table.find("warning: only 2 of 6 pairs"), std::string::npos) << table;
    // One of six, under a fifth: so few quiet readings of the baseline do not show that the cell
    // ran at full speed beside them: no ratio.
    g.rounds[2].beside[1] = 15;
    EXPECT_TRUE(std::isnan(Summarise(plan, g, context).cells[1].ratio.median));
    // Every pair of the first worker quiet, none of a second's: half the pairs, but all of one
    // worker, so the interval could not hold the variation between workers: no ratio.
    for (Round& x : g.rounds) x.beside[1] = 10.2;
    Gathered second = g;
    for (const Round& x : g.rounds) {
        Round y = x;
        y.worker = 1;
        y.beside[1] = 15;
        second.rounds.push_back(y);
    }
    EXPECT_TRUE(std::isnan(Summarise(plan, second, context).cells[1].ratio.median));

    // Half the pairs quiet, all of them VALL's: Vorn's none, so Vorn has no ratio, and a warning
    // names it.
    const Plan three = MakePlan({TextSet("27959")}, Named({"VAL", "VALL", "Vorn"}), rows::kVal);
    Gathered split;
    for (int i = 0; i < 4; ++i) {
        split.rounds.push_back(
            {.worker = 0, .round = i, .ticks = {10, 20, 18}, .beside = {0, 10, 14}});
    }
    const LabReport none = Summarise(three, split, context);
    EXPECT_DOUBLE_EQ(none.cells[1].ratio.median, 2);
    EXPECT_TRUE(std::isnan(none.cells[2].ratio.median));
    EXPECT_NE(Rendered(MakeTableReporter, none).find("1 cell has no ratio"), std::string::npos);

    // The typical time is the median of all the baseline's measurements: a few lucky readings
    // 15 % low, and busy ones, do not move it.
    Gathered many;
    for (int i = 0; i < 100; ++i) {
        many.rounds.push_back({.worker = 0, .round = i, .ticks = {10, 20}, .beside = {0, 10}});
    }
    many.rounds[7].beside[1] = 8.5;
    for (int i = 20; i < 40; ++i) many.rounds[i].beside[1] = 15;
    EXPECT_DOUBLE_EQ(BaselineTypical(plan, many, 0, StatesOf(many)), 10);
}

TEST(LabSummary, WarnsOfMachineClockAndSpreadThatMakeFiguresDoubtful) {
    struct Case {
        const char* name;
        bool hypervisor, invariantTsc, moved;
        const char* expected; // a part of one warning
    };
    const Case cases[] = {
        {"virtual machine", true, true, false, "hypervisor"},
        {"variable TSC", false, false, false, "no invariant TSC"},
        {"clock moved", false, true, true, "the core clock moved within 2 of 6 rounds"},
        // The two workers differ by 10 %, each steady within 1 %.
        {"workers apart", false, true, false, "much larger than within them"},
        {"wide interval", false, true, false, "wider than +-5 %"},
    };
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL"}), rows::kVal);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetting context = QuietSetting();
        context.hypervisor = c.hypervisor;
        context.invariantTsc = c.invariantTsc;
        const LabReport r = Summarise(plan, MadeUpRun(false, c.moved), context);
        bool found = false;
        for (const std::string& w : r.warnings) found = found || w.find(c.expected) != w.npos;
        EXPECT_TRUE(found) << c.expected;
    }
    // A quiet run: workers that agree, many rounds.
    Gathered quiet;
    quiet.workers = {{.worker = 0, .tscHz = 2e9}, {.worker = 1, .tscHz = 2e9}};
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < 50; ++i)
            quiet.rounds.push_back({.worker = w, .round = i, .ticks = {10, 20}});
    }
    EXPECT_TRUE(Summarise(plan, quiet, QuietSetting()).warnings.empty());
}

// A baseline is the subject of that name, however the name was made: a copy built at run time
// gives every reading cell the same baseline as the row's own name object.
TEST(LabPlan, ABaselineIsFoundByItsNamesValue) {
    const std::string name = "VAL";
    for (const char* baseline : {rows::kVal, name.c_str()}) {
        const Plan plan = MakePlan({TextSet("27959")}, All(), baseline);
        for (const Cell& cell : plan.cells) {
            ASSERT_GE(cell.baseline, 0) << cell.name;
            const std::string due =
                cell.subject->direction == Direction::kWrites ? "NumToText" : "VAL";
            EXPECT_EQ(plan.cells[static_cast<std::size_t>(cell.baseline)].subject->name, due)
                << cell.name;
        }
    }
}

// A plan's digest is the same for the same options and another for other cells or other
// inputs; a worker says its plan's in its first line, and the parent takes no figure from a
// worker whose plan is not its own.
TEST(LabPlan, AWorkerOfAnotherPlanIsRefused) {
    auto planOf = [](const char* text, std::initializer_list<const char*> subjects) {
        return PlanDigest(MakePlan({TextSet(text)}, Named(subjects), rows::kVal));
    };
    const std::string digest = planOf("27959", {"VAL", "VALL"});
    EXPECT_EQ(digest.size(), 16u);
    EXPECT_EQ(planOf("27959", {"VAL", "VALL"}), digest);
    EXPECT_NE(planOf("27958", {"VAL", "VALL"}), digest);
    EXPECT_NE(planOf("27959", {"VAL", "Vorn"}), digest);
    EXPECT_NE(planOf("27959", {"VALL", "VAL"}), digest); // the same cells at other indices

    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL"}), rows::kVal);
    testing::internal::CaptureStdout();
    RunWorker(plan, WorkerOptions{.seconds = 0, .processes = 1, .noCounters = true}, 0);
    std::istringstream lines(testing::internal::GetCapturedStdout());
    Gathered g;
    std::string line, why;
    while (std::getline(lines, line)) ASSERT_TRUE(ReadWorkerLine(line, g, why)) << why;
    ASSERT_EQ(g.workers.size(), 1u);
    EXPECT_EQ(g.workers[0].plan, digest);
    EXPECT_TRUE(SamePlan(g, digest, why)) << why;
    EXPECT_FALSE(SamePlan(g, planOf("27958", {"VAL", "VALL"}), why));
    EXPECT_EQ(why.find("planned other cells than this run (plan " + digest), 0u) << why;
}

// A warning about many cells names ten of them and counts the rest: one line a reader can read,
// however many cells a run has.
TEST(LabSummary, AWarningNamesTenCellsAndCountsTheRest) {
    auto Cell = [](int i) { return std::string("cell ").append(std::to_string(i)); };
    for (const int count : {1, 10, 11, 611}) {
        SCOPED_TRACE(count);
        std::vector<CellResult> cells(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            CellResult& c = cells[static_cast<std::size_t>(i)];
            c.name = Cell(i);
            c.baseline = "c0";
            c.ratio = Estimate{NAN, NAN, NAN};
            c.ticks = Estimate{10, 9, 11}; // +-10 %: wide
        }
        for (const std::string& w : Warnings(DescribeRun(QuietSetting(), Plan{}, {}), cells)) {
            if (w.find("no ratio") == w.npos && w.find("interval wider") == w.npos) continue;
            EXPECT_EQ(w.find(count == 1 ? "1 cell has" : std::to_string(count) + " cells have"), 0u)
                << w;
            EXPECT_NE(w.find(Cell(std::min(count, 10) - 1)), w.npos) << w;
            EXPECT_EQ(w.find(Cell(10)), w.npos) << w;
            EXPECT_EQ(w.find(" and " + std::to_string(count - 10) + " more"),
                      count > 10 ? w.find(" and ") : w.npos)
                << w;
            EXPECT_LT(w.size(), 300u) << w;
        }
    }
}

// A worker on its own measures each cell's baseline beside it; a paced one (for ab) measures only
// when told, answers every step with one line, and refuses what is no step.
TEST(LabRun, WorkersMeasureBaselinesBesideAndPacedOnesOnlyWhenTold) {
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL"}), rows::kVal);
    ASSERT_EQ(plan.cells.size(), 2u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(
        RunWorker(plan, WorkerOptions{.seconds = 0.001, .processes = 1, .noCounters = true}, 0), 0);
    std::istringstream alone(testing::internal::GetCapturedStdout());
    Gathered g;
    std::string line, why;
    while (std::getline(alone, line)) ASSERT_TRUE(ReadWorkerLine(line, g, why)) << why;
    ASSERT_FALSE(g.rounds.empty());
    for (const Round& r : g.rounds) {
        ASSERT_EQ(r.beside.size(), 2u);
        EXPECT_EQ(r.beside[0], 0) << "VAL is its own baseline";
        EXPECT_GT(r.beside[1], 0) << "VAL again, beside VALL";
    }

    struct Case {
        const char* name;
        const char* steps;
        int code;
        std::vector<std::string> answers; // after the worker line; "{" for a round's line
    };
    const Case cases[] = {
        {"a round",
         "round 3\ncell 1\ncell 0\nend\n",
         0,
         {"ready", "begun", "measured", "measured", "{"}},
        {"nothing asked", "", 0, {"ready"}},
        {"a cell outside a round", "cell 0\n", 2, {"ready"}},
        {"a cell the plan has not", "round 1\ncell 2\n", 2, {"ready", "begun"}},
        {"no number", "round x\n", 2, {"ready"}},
        {"an end without a round", "end\n", 2, {"ready"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream steps(c.steps);
        std::streambuf* const input = std::cin.rdbuf(steps.rdbuf());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = RunPacedWorker(plan, WorkerOptions{.noCounters = true}, 5);
        std::cin.rdbuf(input);
        std::istringstream out(testing::internal::GetCapturedStdout());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.code == 0 ? 0 : 1) << err;
        Gathered paced;
        ASSERT_TRUE(std::getline(out, line));
        ASSERT_TRUE(ReadWorkerLine(line, paced, why)) << why;
        std::vector<std::string> answers;
        while (std::getline(out, line)) {
            answers.push_back(line[0] == '{' ? "{" : line);
            if (line[0] == '{') {
                ASSERT_TRUE(ReadWorkerLine(line, paced, why)) << why;
            }
        }
        EXPECT_EQ(answers, c.answers);
        if (c.code == 0 && !paced.rounds.empty()) {
            const Round& r = paced.rounds[0];
            EXPECT_EQ(r.worker, 5);
            EXPECT_EQ(r.round, 3);
            EXPECT_GT(r.ticks[0], 0);
            EXPECT_GT(r.ticks[1], 0);
            EXPECT_TRUE(r.beside.empty()) << "ab pairs the two builds, not cell and baseline";
        }
    }
}

TEST(LabProtocol, WorkerLinesRoundTrip) {
    Gathered g;
    std::string why;
    ASSERT_TRUE(ReadWorkerLine(
        WorkerLine({.worker = 3, .tscHz = 2.5e9, .why = "no", .tickStep = 24.5}), g, why))
        << why;
    const Round sent{.worker = 3,
                     .round = 7,
                     .ticksPerCycle = 1.07,
                     .clockMoved = true,
                     .ticks = {12.5, 40},
                     .cycles = {11, 38},
                     .instructions = {30, 90},
                     .beside = {0, 12.75},
                     .canary = 2041.5,
                     .stateCycles = 8.125,
                     .processor = 11};
    ASSERT_TRUE(ReadWorkerLine(RoundLine(sent), g, why)) << why;
    ASSERT_EQ(g.workers.size(), 1u);
    EXPECT_EQ(g.workers[0].worker, 3);
    EXPECT_EQ(g.workers[0].tscHz, 2.5e9);
    EXPECT_EQ(g.workers[0].why, "no");
    EXPECT_EQ(g.workers[0].tickStep, 24.5);
    ASSERT_EQ(g.rounds.size(), 1u);
    const Round& got = g.rounds[0];
    EXPECT_EQ(got.worker, 3);
    EXPECT_EQ(got.round, 7);
    EXPECT_EQ(got.ticksPerCycle, 1.07);
    EXPECT_TRUE(got.clockMoved);
    EXPECT_EQ(got.ticks, sent.ticks);
    EXPECT_EQ(got.cycles, sent.cycles);
    EXPECT_EQ(got.instructions, sent.instructions);
    EXPECT_EQ(got.beside, sent.beside);
    EXPECT_EQ(got.canary, sent.canary);
    EXPECT_EQ(got.stateCycles, 8.125);
    EXPECT_EQ(got.processor, 11);
    // A round of a worker before the state probe: no state, no processor.
    ASSERT_TRUE(ReadWorkerLine(R"({"type":"round","worker":0,"round":1,"ticks":[1]})", g, why));
    EXPECT_TRUE(std::isnan(g.rounds.back().stateCycles));
    EXPECT_EQ(g.rounds.back().processor, -1);
    EXPECT_FALSE(ReadWorkerLine("Brantic", g, why));
}

// A worker looks through the processors and stays on those whose state probe reads within 10 %
// of the lowest, the lowest first, the system choosing among them; a processor the system
// refuses is passed over; with fewer than two to choose from it does not move.
TEST(LabState, WorkersSeekTheProcessorsInTheFastState) {
    using Cpus = std::vector<int>;
    struct Case {
        const char* name;
        Cpus processors;
        std::map<int, double> probes; // a processor's reading; one not listed refuses the move
        Cpus chosen;
        std::vector<Cpus> moves;
    };
    const Case cases[] = {
        {"one fast in the middle",
         {0, 1, 2},
         {{0, 16}, {1, 8}, {2, 15}},
         {1},
         {{0}, {1}, {2}, {1}}},
        {"two fast, the lowest first",
         {0, 1, 2, 3},
         {{0, 8.7}, {1, 16}, {2, 8}, {3, 8.81}},
         {2, 0},
         {{0}, {1}, {2}, {3}, {2, 0}}},
        {"the fast one last: no move back", {3, 5}, {{3, 17}, {5, 8.2}}, {5}, {{3}, {5}}},
        {"a refused processor", {0, 1, 2}, {{0, 13}, {2, 14}}, {0, 2}, {{0}, {1}, {2}, {0, 2}}},
        {"a reading of none (NaN) is passed over", {0, 1}, {{0, NAN}, {1, 9}}, {1}, {{0}, {1}}},
        {"one processor: no move", {4}, {{4, 8}}, {}, {}},
        {"none known (Windows): no move", {}, {}, {}, {}},
        {"every move refused", {0, 1}, {}, {}, {{0}, {1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Cpus> moves;
        Cpus here;
        const Cpus chosen = SeekFastProcessors(
            c.processors,
            [&](const Cpus& cpus) {
                moves.push_back(cpus);
                for (int cpu : cpus) {
                    if (c.probes.count(cpu) == 0) return false;
                }
                here = cpus;
                return true;
            },
            [&] { return c.probes.at(here.front()); });
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(moves, c.moves);
        if (!chosen.empty()) {
            EXPECT_EQ(here, chosen);
        }
    }
}

// ab's pair: both workers on the lowest-reading processor, and the parent, which only chose,
// back on every processor it may use; no choice, and nothing more moved, where there is none.
TEST(LabState, APairsProcessorIsChosenAndTheParentMovesBack) {
    using Cpus = std::vector<int>;
    struct Case {
        const char* name;
        std::map<int, double> probes; // a processor's reading; one not listed refuses the move
        int chosen;
        std::vector<Cpus> moves;
    };
    const Case cases[] = {
        {"the fastest of two fast",
         {{0, 16}, {1, 8.3}, {2, 8}},
         2,
         {{0}, {1}, {2}, {2, 1}, {0, 1, 2}}},
        {"one fast", {{0, 16}, {1, 8}, {2, 15}}, 1, {{0}, {1}, {2}, {1}, {0, 1, 2}}},
        {"every move refused", {}, -1, {{0}, {1}, {2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Cpus> moves;
        Cpus here;
        const int chosen = ChooseProcessorForPair(
            {0, 1, 2},
            [&](const Cpus& cpus) {
                moves.push_back(cpus);
                if (cpus.size() == 1 && c.probes.count(cpus.front()) == 0) return false;
                here = cpus;
                return true;
            },
            [&] { return c.probes.at(here.front()); });
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(moves, c.moves);
    }
}

// Before each round: it stays where it is while the probe there reads within 10 % of the lowest
// it has read since it last looked, and looks again otherwise, or when it has not looked yet.
TEST(LabState, WorkersLookAgainOnlyWhenTheirProcessorTurnsSlow) {
    using Cpus = std::vector<int>;
    struct Case {
        const char* name;
        Cpus current;
        double lowest; // before
        double here;   // the probe where it runs now
        bool looked;   // it looked through them all
        double lowestAfter;
    };
    const Case cases[] = {
        {"not looked yet", {}, INFINITY, 8, true, 8},
        {"still fast", {3}, 8, 8.7, false, 8},
        {"faster than ever", {3}, 8, 7.5, false, 7.5},
        {"turned slow", {3}, 8, 8.9, true, 8},
        // A stray low reading is forgotten at the next look, not kept to make every round look.
        {"after a stray low reading", {3}, 2.8, 8.0, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double lowest = c.lowest;
        bool looked = false;
        // Every processor reads 8 when it looks.
        const Cpus cpus = KeepOnFastProcessors(
            {0, 1}, c.current, lowest,
            [&](const Cpus&) {
                looked = true;
                return true;
            },
            [&] { return looked ? 8.0 : c.here; });
        EXPECT_EQ(looked, c.looked);
        EXPECT_EQ(lowest, c.lowestAfter);
        if (!c.looked) {
            EXPECT_EQ(cpus, c.current);
        }
    }
}

// The processors a worker chooses from: where this process may run (Linux), none on Windows,
// where the workers stay where the system puts them.
TEST(LabState, TheProcessorsToChooseFrom) {
    const std::vector<int> cpus = valbench::platform::AllowedProcessors();
#ifdef _WIN32
    EXPECT_TRUE(cpus.empty());
#else
    ASSERT_FALSE(cpus.empty());
    EXPECT_TRUE(std::is_sorted(cpus.begin(), cpus.end()));
    EXPECT_NE(std::find(cpus.begin(), cpus.end(), valbench::platform::CurrentProcessor()),
              cpus.end());
#endif
}

// The ratios come from the rounds in the processor's fast state (the state probe within 25 % of
// the run's fastest level) when at least half the probed rounds are: here VALL costs 0.7 of VAL in
// the fast state and 0.9 in the slow one, and the baseline beside it is no guide (VAL itself is as
// fast in both). With most rounds slow the ratios come from every round, by the baseline rule
// alone, and a warning says which state they are of; a run saved before the probe is judged by
// the baseline rule as it always was.
TEST(LabState, RatiosFromTheFastStateWhenMostRoundsAreFast) {
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL"}), rows::kVal);
    auto run = [](int slowRounds, bool probed) {
        Gathered g;
        g.workers = {{.worker = 0, .tscHz = 2e9}, {.worker = 1, .tscHz = 2e9}};
        for (int w = 0; w < 2; ++w) {
            for (int i = 0; i < 8; ++i) {
                const bool slow = i < slowRounds;
                // A fast round's probe 8 to 9.9 cycles (within 25 % of 8); a slow one's 10.1 up.
                const double state = slow ? 10.1 + 0.5 * i : 8 + 0.27 * (i - slowRounds);
                g.rounds.push_back({.worker = w,
                                    .round = i,
                                    .ticks = {12, slow ? 10.8 : 8.4},
                                    .beside = {0, 12},
                                    .stateCycles = probed ? state : NAN});
            }
        }
        return g;
    };
    struct Case {
        const char* name;
        int slowRounds;
        bool probed;
        double ratio;
        int quietPairs;
        bool fromFast;
        const char* line;    // a part of the ratios' line
        const char* warning; // a part of a warning, or "" for none about the state
    };
    const Case cases[] = {
        {"two of eight slow", 2, true, 0.7, 12, true,
         "from the 12 of 16 pairs of rounds in the processor's fast state (12 of 16 rounds fast, "
         "the state probe within 25 % of the run's fastest level, 8.0 cycles) with the baseline "
         "within 10 % of its median",
         ""},
        {"half slow: still the fast ones", 4, true, 0.7, 8, true, "(8 of 16 rounds fast", ""},
        {"five of eight slow", 5, true, 0.9, 16, false,
         "from the 16 of 16 pairs on a quiet processor (the baseline within 10 % of its median), "
         "in "
         "every round: mostly the processor's slow state (6 of 16 rounds fast",
         "fast state in only 6 of 16 rounds"},
        {"saved before the probe", 2, false, 0.7, 16, false,
         "from the 16 of 16 pairs on a quiet processor (the baseline within 10 % of its median)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LabReport r = Summarise(plan, run(c.slowRounds, c.probed), QuietSetting());
        // Saved before the probe, the median of six 0.7 and two 0.9 a worker.
        EXPECT_NEAR(r.cells[1].ratio.median, c.ratio, 1e-12);
        EXPECT_EQ(r.context.quietPairs, c.quietPairs);
        EXPECT_EQ(r.context.ratiosFromFast, c.fromFast);
        const std::string table = Rendered(MakeTableReporter, r);
        EXPECT_NE(table.find(c.line), std::string::npos) << table;
        bool warned = false;
        for (const std::string& w : r.warnings) warned = warned || w.find("fast state") != w.npos;
        EXPECT_EQ(warned, *c.warning != '\0');
        if (*c.warning != '\0') {
            EXPECT_NE(table.find(c.warning), std::string::npos) << table;
        }
        // The ticks count every round, whatever its state.
        EXPECT_EQ(r.cells[1].rounds.size(), 16u);
        if (c.probed) {
            const nlohmann::json j = nlohmann::json::parse(Rendered(MakeJsonReporter, r));
            EXPECT_EQ(j["context"]["state_fast_rounds"], 16 - 2 * c.slowRounds);
            EXPECT_EQ(j["context"]["ratios_from"], c.fromFast ? "fast rounds" : "every round");
            int fast = 0;
            for (const nlohmann::json& b : j["benchmarks"]) {
                if (b["run_type"] == "iteration" && b["run_name"] == "VALL/27959")
                    fast += b["fast"].get<bool>();
            }
            EXPECT_EQ(fast, 16 - 2 * c.slowRounds);
        }
    }
}

TEST(LabOutput, JsonInGoogleBenchmarksLayout) {
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL"}), rows::kVal);
    const LabReport r = Summarise(plan, MadeUpRun(false), QuietSetting());
    const nlohmann::json j = nlohmann::json::parse(Rendered(MakeJsonReporter, r));
    for (const char* key :
         {"date", "host_name", "executable", "num_cpus", "mhz_per_cpu", "cpu_scaling_enabled",
          "caches", "library_build_type", "valbench_version", "seed", "processes", "rounds",
          "ticks_per_cycle", "counters"}) {
        EXPECT_TRUE(j["context"].contains(key)) << key;
    }
    EXPECT_EQ(j["context"]["mhz_per_cpu"], 2000);
    EXPECT_EQ(j["context"]["valbench_version"], VALBENCH_VERSION);
    int iterations = 0, aggregates = 0;
    for (const nlohmann::json& b : j["benchmarks"]) {
        for (const char* key : {"name", "run_name", "run_type", "iterations", "real_time",
                                "cpu_time", "time_unit", "ticks", "cycles"}) {
            EXPECT_TRUE(b.contains(key)) << key;
        }
        EXPECT_EQ(b["time_unit"], "ns");
        if (b["run_type"] == "iteration") {
            ++iterations;
        }
        if (b["run_type"] == "aggregate") {
            ++aggregates;
            for (const char* key : {"ticks_low", "ratio", "ratio_low", "ratio_high"}) {
                EXPECT_TRUE(b.contains(key)) << key;
            }
            EXPECT_EQ(b["aggregate_name"], "median");
        }
    }
    EXPECT_EQ(iterations, 12) << "one entry per round and cell";
    EXPECT_EQ(aggregates, 2);
    // 10.7 ticks at 2 GHz.
    EXPECT_DOUBLE_EQ(j["benchmarks"][6]["real_time"].get<double>(), 10.7 / 2);
}

TEST(LabOutput, ChartsAndPageShowTheCellsAndFetchNothing) {
    std::vector<InputSet> sets = {TextSet("27959")};
    for (InputSet& s : ScalingSets()) sets.push_back(std::move(s));
    const Plan plan = MakePlan(std::move(sets), Named({"VAL", "VALL"}), rows::kVal);
    Gathered g;
    g.workers = {{.worker = 0, .tscHz = 2e9}};
    for (int i = 0; i < 3; ++i) {
        Round round{.worker = 0, .round = i, .ticks = std::vector<double>(plan.cells.size(), 10.0)};
        g.rounds.push_back(round);
    }
    const RunSetting context = QuietSetting();
    const LabReport r = Summarise(plan, g, context);
    const std::string bars = Rendered(MakeBarSvgReporter, r);
    EXPECT_EQ(bars.rfind("<svg", 0), 0u);
    EXPECT_NE(bars.find("Test CPU, 2026-12-22"), std::string::npos) << "title";
    EXPECT_NE(bars.find(">VALL/27959<"), std::string::npos);
    const std::string scaling = Rendered(MakeScalingSvgReporter, r);
    EXPECT_NE(scaling.find("<polyline"), std::string::npos);
    EXPECT_NE(scaling.find("<title>VALL</title>"), std::string::npos);
    const std::string page = Rendered(MakeHtmlReporter, r);
    EXPECT_EQ(page.find("http://"), page.find("http://www.w3.org/2000/svg"))
        << "nothing but the SVG namespace names a network address";
    EXPECT_NE(page.find("data-cell=\"VAL/27959\""), std::string::npos);
    EXPECT_EQ(page.find("data-cell=\"VAL/int-3\""), std::string::npos) << "lengths: chart only";
}

// A saved run of one or two cells, ten workers of two rounds each.
std::string SavedRun(std::initializer_list<const char*> cells, double ticks) {
    nlohmann::json j;
    j["context"] = {{"cpu", "Test CPU"}, {"mhz_per_cpu", 2000}};
    j["benchmarks"] = nlohmann::json::array();
    for (const char* name : cells) {
        for (int w = 0; w < 10; ++w) {
            for (int r = 0; r < 2; ++r) {
                j["benchmarks"].push_back({{"run_name", name},
                                           {"run_type", "iteration"},
                                           {"worker", w},
                                           {"ticks", ticks + 0.01 * w + 0.001 * r}});
            }
        }
    }
    return j.dump();
}

// Whatever is wrong with the files, compare says it in one line and exits 2; a cell in one
// file only is named, and the others are still compared.
TEST(LabCompare, BadInputGetsOneLineAndExitTwo) {
    const std::string dir = testing::TempDir();
    const std::string good = dir + "good.json";
    std::ofstream(good) << SavedRun({"A/x", "B/x"}, 10);
    struct Case {
        const char* name;
        std::string content; // of the second file; empty: no such file
        const char* message;
        bool rowsShown;
    };
    const Case cases[] = {
        {"no such file", "", "cannot read", false},
        {"not JSON", "{", "is not JSON", false},
        {"no context", R"({"benchmarks": []})", "no context object", false},
        {"context no object", R"({"context": 3, "benchmarks": []})", "no context object", false},
        {"benchmarks no list", R"({"context": {}, "benchmarks": {}})", "no benchmarks list", false},
        // A round without a reading of a cell (null ticks) is left out: here that leaves none.
        {"ticks null",
         R"({"context": {}, "benchmarks": [{"run_name": "A/x", "run_type": "iteration", "ticks": null}]})",
         "no rounds with ticks", false},
        {"ticks a string",
         R"({"context": {}, "benchmarks": [{"run_name": "A/x", "run_type": "iteration", "ticks": "9"}]})",
         "ticks that are no number", false},
        {"Google Benchmark's own file",
         R"({"context": {}, "benchmarks": [{"run_name": "A/x", "run_type": "iteration", "real_time": 9}]})",
         "no rounds with ticks", false},
        // Ticks no measurement gives: refused at once, where they hung the U test or gave
        // "machine moved -200 %".
        {"ticks 0", SavedRun({"A/x"}, 0), "A/x has 0 ticks, which no measurement gives", false},
        {"ticks negative", SavedRun({"A/x"}, -10), "has -10 ticks, which no", false},
        {"ticks 1e308", SavedRun({"A/x"}, 1e308), "has 1e+308 ticks, which no", false},
        {"ticks beyond a double",
         R"({"context": {}, "benchmarks": [{"run_name": "A/x", "run_type": "iteration", "ticks": 1e999}]})",
         "is not JSON", false},
        {"ticks NaN",
         R"({"context": {}, "benchmarks": [{"run_name": "A/x", "run_type": "iteration", "ticks": NaN}]})",
         "is not JSON", false},
        {"nothing in common", SavedRun({"C/x"}, 10), "no cell in common", false},
        {"a cell in one file only", SavedRun({"A/x"}, 10), "in one file only, not compared:", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string other = dir + "other.json";
        std::remove(other.c_str());
        if (!c.content.empty()) std::ofstream(other) << c.content;
        std::ostringstream out, err;
        EXPECT_EQ(CompareRuns(out, err, good, other), 2);
        const std::string said = err.str();
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(out.str().find("A/x") != std::string::npos, c.rowsShown) << out.str();
    }
    std::ostringstream out, err;
    EXPECT_EQ(CompareRuns(out, err, good, dir), 2) << "a folder";
    EXPECT_NE(err.str().find("is a folder"), std::string::npos) << err.str();
    std::ostringstream out2, err2;
    std::ofstream(dir + "one_only.json") << SavedRun({"A/x"}, 10);
    EXPECT_EQ(CompareRuns(out2, err2, good, dir + "one_only.json"), 2);
    EXPECT_NE(err2.str().find("B/x"), std::string::npos) << "names the cell: " << err2.str();
}

// ab: each cell's change from the pairs of workers, called only when its whole interval lies on
// one side of no change and it is at least 1 %.
TEST(LabAb, ChangesFromThePairsOfWorkers) {
    const Plan plan = MakePlan({TextSet("27959")}, Named({"VAL", "VALL", "Vorn"}), rows::kVal);
    ASSERT_EQ(plan.cells.size(), 3u);
    // Worker w's machine state moves both sides alike (1 + 0.03 w); the new build's VALL is 5 %
    // slower in every pair, its Vorn 0.5 % faster, its VAL the same.
    Gathered old, now;
    for (int w = 0; w < 6; ++w) {
        const double state = 1 + 0.03 * w;
        for (int r = 0; r < 2; ++r) {
            const double wobble = 1 + 0.001 * r;
            old.rounds.push_back(
                {.worker = w,
                 .round = r,
                 .ticks = {15 * state * wobble, 13 * state * wobble, 12 * state * wobble}});
            now.rounds.push_back({.worker = w,
                                  .round = r,
                                  .ticks = {15 * state * wobble, 13 * 1.05 * state * wobble,
                                            12 * 0.995 * state * wobble}});
        }
    }
    const std::vector<AbCell> cells = AbChanges(plan, old, now, 1);
    ASSERT_EQ(cells.size(), 3u);
    struct Due {
        const char* name;
        double change;
        const char* verdict;
    };
    const Due due[] = {{"VAL/27959", 0, "no change"},
                       {"VALL/27959", 0.05, "slower"},
                       {"Vorn/27959", -0.005, "no change"}}; // under 1 %, however steady
    for (std::size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(due[c].name);
        EXPECT_EQ(cells[c].name, due[c].name);
        EXPECT_NEAR(cells[c].change.median, due[c].change, 1e-9);
        EXPECT_EQ(cells[c].verdict, due[c].verdict);
    }
    // The median of the workers' medians: states 1.06 and 1.09 in the middle, rounds 1 and 1.001.
    EXPECT_NEAR(cells[1].oldTicks, 13 * 1.0005 * 1.075, 1e-9);
    // The same 5 % in half of the pairs only: the interval reaches no change, so no verdict.
    for (std::size_t i = 0; i < now.rounds.size(); ++i) {
        if (now.rounds[i].worker % 2 == 1) now.rounds[i].ticks[1] = old.rounds[i].ticks[1];
    }
    EXPECT_EQ(AbChanges(plan, old, now, 1)[1].verdict, "no change");
}

// Each verdict's rule at its edges: compare's p and least change, and no verdict at all once
// the machine moved beyond 10 %; ab's interval and least change; a goal's whole interval.
TEST(LabVerdict, EachRuleAtItsEdges) {
    struct CompareCase {
        const char* name;
        double p, beyond, machine;
        std::size_t workers;
        const char* verdict;
    };
    const CompareCase compares[] = {
        {"a change beyond 3 % at p < 0.01", 0.001, -0.05, 0.02, 10, "faster"},
        {"slower", 0.001, 0.031, 0, 10, "slower"},
        {"under 3 %, whatever p", 0.0001, 0.029, 0, 10, "no change"},
        {"p not below 0.01", 0.01, 0.2, 0, 10, "no change"},
        {"few workers", 0.001, 0.2, 0, 4, "slower (under 5 workers: weak)"},
        {"the machine moved 10 %", 0.001, 0.2, -0.1, 10, "slower"},
        {"the machine moved beyond 10 %", 0.001, 0.2, -0.11, 10, "not judged"},
        {"a machine of NaN", 0.001, 0.2, NAN, 10, "not judged"},
    };
    for (const CompareCase& c : compares) {
        EXPECT_EQ(VerdictText(CompareVerdict(c.p, c.beyond, c.machine, c.workers, 10)), c.verdict)
            << c.name;
    }
    struct AbCase {
        const char* name;
        Estimate change;
        const char* verdict;
    };
    const AbCase abs[] = {
        {"the interval above none", {0.02, 0.001, 0.03}, "slower"},
        {"below", {-0.02, -0.03, -0.001}, "faster"},
        {"reaching none", {0.02, 0, 0.03}, "no change"},
        {"under 1 %", {0.009, 0.008, 0.01}, "no change"},
    };
    for (const AbCase& c : abs) EXPECT_EQ(VerdictText(AbVerdict(c.change)), c.verdict) << c.name;
    EXPECT_TRUE(GoalMet({0.5, 0.4, 0.69}, 0.7));
    EXPECT_FALSE(GoalMet({0.5, 0.4, 0.7}, 0.7));
    EXPECT_FALSE(GoalMet({NAN, NAN, NAN}, 0.7));
    // A pair is quiet within 10 % of the baseline's typical time, on either side.
    EXPECT_TRUE(PairIsQuiet(10.9, 10));
    EXPECT_TRUE(PairIsQuiet(9.1, 10));
    EXPECT_FALSE(PairIsQuiet(11.1, 10));
    EXPECT_FALSE(PairIsQuiet(8.9, 10));
    EXPECT_FALSE(PairIsQuiet(0, 10));
    // A round is fast within 25 % of the run's fastest level; half the probed rounds fast make
    // the ratios theirs. The fastest level is the lowest reading with three within 10 % above
    // it (all of them, when there are fewer): one far below the rest is not the fast state.
    struct Level {
        std::vector<double> readings;
        double level;
    };
    const Level levels[] = {
        {{12, 7.1, 2.8, 6.9, 7.0}, 6.9},
        {{2.8, 3.0, 7, 7, 7}, 7}, // two odd ones close together are no level either
        {{NAN, 9.9, 9, 9.5}, 9},
        {{8, 8.2}, 8},
        {{8, 12}, 8}, // too few to tell: the lowest
        {{}, NAN},
    };
    for (const Level& l : levels) {
        const double got = FastestLevel(l.readings);
        EXPECT_TRUE(got == l.level || (std::isnan(got) && std::isnan(l.level))) << got;
    }
    EXPECT_TRUE(RoundIsFast(10, 8));
    EXPECT_FALSE(RoundIsFast(10.01, 8));
    EXPECT_FALSE(RoundIsFast(NAN, 8));
    EXPECT_TRUE(FastRoundsCount(5, 10));
    EXPECT_FALSE(FastRoundsCount(4, 10));
    EXPECT_FALSE(FastRoundsCount(0, 0));
}

TEST(LabGoals, MetOnlyWhenTheWholeIntervalIsBelowTheTarget) {
    EXPECT_EQ(GoalLine({"VAL/strtold", {0.125, 0.12, 0.13}, 0.2, true}),
              "goal VAL/strtold ratio 0.125 [0.120, 0.130] target 0.20 met");
    const Plan plan = MakePlan(GoalSets(), Named({"VAL", "fast_float"}), rows::kVal);
    // VAL over fast_float round by round: 0.65, 0.67, 0.69 (met: all below 0.7), then 0.66,
    // 0.69, 0.72 (missed: the median is below the target, the interval is not).
    for (const auto& [first, met] : {std::pair{6.5, true}, std::pair{6.6, false}}) {
        Gathered g;
        g.workers = {{.worker = 0, .tscHz = 2e9}};
        for (int i = 0; i < 9; ++i) {
            std::vector<double> ticks(plan.cells.size(), 10.0);
            for (std::size_t c = 0; c < plan.cells.size(); ++c) {
                if (plan.cells[c].name == "VAL/27959") {
                    ticks[c] = first + (met ? 0.2 : 0.3) * (i % 3);
                }
            }
            g.rounds.push_back({.worker = 0, .round = i, .ticks = ticks});
        }
        for (const GoalResult& goal : EvaluateGoals(plan, g, 1, 1)) {
            if (goal.name == "VAL/fast_float") {
                SCOPED_TRACE(GoalLine(goal));
                EXPECT_EQ(goal.met, met);
                EXPECT_LT(goal.ratio.median, 0.7);
            }
            if (goal.name == "VAL/strtold") {
                EXPECT_TRUE(std::isnan(goal.ratio.median)) << "not run";
            }
        }
    }
}

// Two cells with a ratio each to the baseline can still have no ratio to each other: each
// round's pair must be quiet on both sides. The goal's line then says why, not a bare NaN.
TEST(LabGoals, AGoalWithoutARatioSaysWhy) {
    const Plan plan =
        MakePlan(GoalSets(), Named({"VAL", "valbench::val", "fast_float"}), rows::kVal);
    Gathered g;
    g.workers = {{.worker = 0, .tscHz = 2e9}};
    for (int i = 0; i < 12; ++i) {
        Round r{.worker = 0, .round = i, .ticks = std::vector<double>(plan.cells.size(), 10.0)};
        r.beside.assign(plan.cells.size(), 10.0);
        for (std::size_t c = 0; c < plan.cells.size(); ++c) {
            // The baseline beside valbench::val is disturbed in odd rounds, beside fast_float in
            // even ones.
            const bool ours = plan.cells[c].name == "valbench::val/27959";
            const bool peer = plan.cells[c].name == "fast_float/27959";
            if ((ours && i % 2 == 1) || (peer && i % 2 == 0)) r.beside[c] = 30.0;
        }
        g.rounds.push_back(r);
    }
    bool seen = false;
    for (const GoalResult& goal : EvaluateGoals(plan, g, 1, 1)) {
        if (goal.name == "valbench::val/fast_float") {
            seen = true;
            EXPECT_TRUE(std::isnan(goal.ratio.median));
            EXPECT_FALSE(goal.met);
            EXPECT_NE(GoalLine(goal).find("missed (no ratio: too few rounds"), std::string::npos)
                << GoalLine(goal);
        }
        if (goal.name == "VAL/strtold") {
            EXPECT_NE(GoalLine(goal).find("missed (not measured"), std::string::npos)
                << GoalLine(goal);
        }
    }
    EXPECT_TRUE(seen);
}

TEST(LabInputs, TextsAreSortedIntoIntegersDecimalsRadixAndOthers) {
    EXPECT_EQ(ClassifyText("27959").kind, InputKind::kInteger);
    EXPECT_EQ(ClassifyText("-2147483648").kind, InputKind::kInteger);
    EXPECT_EQ(ClassifyText("2147483648").kind, InputKind::kDecimal);
    EXPECT_EQ(ClassifyText("1.5E3").value, 1500.0L);
    EXPECT_TRUE(ClassifyText("1.5E3").exact);
    EXPECT_FALSE(ClassifyText("1E300").exact);
    EXPECT_EQ(ClassifyText("&HFF").integer, 255);
    EXPECT_EQ(ClassifyText("$5").kind, InputKind::kOther);
    EXPECT_EQ(ClassifyText("1e").kind, InputKind::kOther);
    const Input longer = ClassifyText("1.2345678901234567890123E5");
    EXPECT_EQ(longer.kind, InputKind::kDecimal);
    EXPECT_EQ(longer.value18, 123456.789012345678L);
}

TEST(LabInputs, DecimalsRoundOnceFromExactArithmetic) {
    struct Case {
        const char* text;
        std::uint64_t doubleBits;
        std::uint16_t signExponent;
        std::uint64_t significand;
    };
    // clang-format off
    const Case cases[] = {
        {"0.1",                       0x3FB999999999999A, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
        {"-0",                        0x8000000000000000, 0x8000, 0x0000000000000000},
        {"-0.0E5",                    0x8000000000000000, 0x8000, 0x0000000000000000},
        // Ties to even, in double and in the 64-bit significand.
        {"9007199254740993",          0x4340000000000000, 0x4034, 0x8000000000000400},
        {"9007199254740995",          0x4340000000000002, 0x4034, 0x8000000000000C00},
        {"18446744073709551617",      0x43F0000000000000, 0x403F, 0x8000000000000000},
        {"18446744073709551619",      0x43F0000000000000, 0x403F, 0x8000000000000002},
        // Beyond double's range, within the 80-bit one; and beyond both.
        {"1E400",                     0x7FF0000000000000, 0x452F, 0xDA763FC8CB9FF9E6},
        {"-1E5000",                   0xFFF0000000000000, 0xFFFF, 0x8000000000000000},
        {"1E3000",                    0x7FF0000000000000, 0x66EC, 0xDC724CD44411AF53},
        // Double's least subnormal and half of it (a tie, to even: zero), and just above half.
        {"4.9406564584124654E-324",   0x0000000000000001, 0x3BCC, 0xFFFFFFFFFFFFFF64},
        {"2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125E-324",
                                     0x0000000000000000, 0x3BCC, 0x8000000000000000},
        {"2.4703282292062328E-324",   0x0000000000000001, 0x3BCC, 0x8000000000000127},
        // The 80-bit least subnormal, just under and just over half of it, and far under.
        {"3.6451995318824746E-4951",  0x0000000000000000, 0x0000, 0x0000000000000001},
        {"1.8225997659412373E-4951",  0x0000000000000000, 0x0000, 0x0000000000000000},
        {"1.8225997659412374E-4951",  0x0000000000000000, 0x0000, 0x0000000000000001},
        {"1E-4960",                   0x0000000000000000, 0x0000, 0x0000000000000000},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Input in = ClassifyText(c.text);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(in.valueDouble), c.doubleBits);
        EXPECT_EQ(x87::ToBits(in.value), x87::ToBits(Ext(c.signExponent, c.significand)));
    }
    EXPECT_TRUE(ClassifyText("0.5").exactDouble);
    EXPECT_FALSE(ClassifyText("0.1").exactDouble);
    EXPECT_TRUE(ClassifyText("18446744073709551615").exact);
    EXPECT_FALSE(ClassifyText("18446744073709551615").exactDouble);
    // Digits past those the rounding can need stand as one sticky digit: a tie plus a tail far
    // out still rounds up.
    const std::string tie = "9007199254740993" + std::string(30000, '0');
    EXPECT_EQ(ClassifyText(tie + "E-30000").valueDouble, 9007199254740992.0);
    EXPECT_EQ(ClassifyText(tie + "1E-30001").valueDouble, 9007199254740994.0);
}

// Right answers that an inexact reference or a careless check took for wrong: an overflow to
// infinity, an underflow to zero, a negative zero, a value beyond a thousand powers of ten.
TEST(LabRegistry, NoCorrectReaderIsReportedWrong) {
    const char* texts[] = {"1E3000",
                           "1E400",
                           "-1E400",
                           "1E-400",
                           "-1E-400",
                           "-0.0",
                           "-0E5",
                           "-0",
                           "4.9406564584124654E-324",
                           "2.4703282292062328E-324",
                           "1E-4933",
                           "1.18973149535723176509E4932",
                           "123456789012345678901234567890E-4960",
                           "2.2250738585072011E-308"};
    std::vector<InputSet> sets;
    for (const char* text : texts) sets.push_back(TextSet(text));
    const Plan plan = MakePlan(std::move(sets), All(), rows::kVal);
    for (const Failure& f : plan.failures) {
        ADD_FAILURE() << f.subject << " on \"" << f.input << "\": " << f.why;
    }
    std::set<std::string> cells;
    for (const Cell& c : plan.cells) cells.insert(c.name);
    for (const char* name : {"strtold/1E3000", "strtod/1E400", "fast_float/1E400", "VAL/-0.0",
                             "strtod/-0E5", "from_chars<double>/-1E-400"}) {
        EXPECT_TRUE(cells.count(name)) << name << " is timed";
    }
}

TEST(LabRegistry, AWrongSignOfZeroIsCaught) {
    // A reader that gives +0 for "-0.0" is wrong: the check must see the sign.
    const Input in = ClassifyText("-0.0");
    EXPECT_FALSE(rows::Near<double>(0.0, in.valueDouble, in.exactDouble, 1));
    EXPECT_TRUE(rows::Near<double>(-0.0, in.valueDouble, in.exactDouble, 1));
    // "Out of range" is right beyond the range only.
    EXPECT_TRUE(rows::Near<double>(kNoValue, ClassifyText("1E400").valueDouble, false, 1));
    EXPECT_FALSE(rows::Near<double>(kNoValue, ClassifyText("1E300").valueDouble, false, 1));
}

TEST(LabInputs, LabelsAreValidUtf8OnOneLine) {
    struct Case {
        std::string bytes, shown;
    };
    const Case cases[] = {
        {"27959", "27959"},
        {"\xff", "\\xFF"},
        {"a\\b", "a\\\\b"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},             // well-formed UTF-8 stays
        {"\xc0\x80", "\\xC0\\x80"},                 // an overlong zero does not
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},        // nor a surrogate
        {"\xe2\x82", "\\xE2\\x82"},                 // nor a cut sequence
        {std::string("1\n2\0", 4), "1\\x0A2\\x00"}, // control bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownText(c.bytes), c.shown);
    }
    // Names carry the first 16 bytes and the length.
    EXPECT_EQ(ShownName("1234567890123456"), "1234567890123456");
    EXPECT_EQ(ShownName(std::string(10000, '7')), std::string(16, '7') + "... (10000 bytes)");
    EXPECT_EQ(ShownName("123456789012345\xc3\xa9"), "123456789012345\\xC3... (17 bytes)");
    const Plan plan =
        MakePlan({TextSet("0." + std::string(9998, '7'))}, Named({"VAL"}), rows::kVal);
    ASSERT_EQ(plan.cells.size(), 1u);
    EXPECT_EQ(plan.cells[0].name, "VAL/0." + std::string(14, '7') + "... (10000 bytes)");
}

TEST(LabInputs, WritersWriteTheTextsOwnValue) {
    struct Case {
        const char* text;
        long double value; // NaN: the writers sit it out
    };
    const Case cases[] = {{"27959", 27959}, {"-12.5E-3", -0.0125L}, {"&HFF", 255},  {"-0", -0.0L},
                          {"$5", NAN},      {"1E400", NAN},         {"1E-320", NAN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const InputSet set = TextSet(c.text);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(set.numbers.empty());
            continue;
        }
        ASSERT_EQ(set.numbers.size(), kSingleTextCalls);
        for (const Input& n : set.numbers) EXPECT_EQ(n.value, c.value);
    }
}

// A corpus's texts come in an order independent of their index: at no lag up to 1,024 do two
// texts share a feature of their kind (length, sign, digits before the point, form) more often
// than two drawn at random would. Generated as "kind n % 10", the ints did at lag 10 every time,
// a walk by a stride met that period, and a predictor learnt it.
TEST(LabInputs, NoBuiltInCorpusHasAPeriodInItsKinds) {
    using Features = std::vector<std::vector<int>>; // per feature, per text
    auto ofTexts = [](const std::vector<Input>& corpus) {
        Features f(4);
        for (const Input& in : corpus) {
            const std::string& t = in.text;
            f[0].push_back(static_cast<int>(t.size()));
            f[1].push_back(t[0] == '-');
            const std::size_t digits = t.find_first_not_of("-0123456789&HOB");
            f[2].push_back(static_cast<int>((digits == std::string::npos ? t.size() : digits) -
                                            (t[0] == '-')));
            f[3].push_back(t[0] == '&' ? t[1]
                                       : (t.find('.') != std::string::npos) +
                                             2 * (t.find_first_of("Ee") != std::string::npos));
        }
        return f;
    };
    auto ofNumbers = [](const std::vector<long double>& numbers) {
        Features f(3);
        for (long double v : numbers) {
            const long double a = std::fabs(v);
            f[0].push_back(a < 1 ? 0 : static_cast<int>(std::log10(a)) + 1);
            f[1].push_back(v < 0);
            f[2].push_back(a == std::floor(a));
        }
        return f;
    };
    const std::pair<const char*, Features> corpora[] = {
        {"ints", ofTexts(IntsCorpus())},
        {"decimals", ofTexts(DecimalsCorpus())},
        {"radix", ofTexts(RadixCorpus())},
        {"coordinates", ofTexts(CoordinatesCorpus())},
        {"money", ofTexts(MoneyCorpus())},
        {"whole numbers", ofNumbers(WholeNumbers())},
        {"mixed numbers", ofNumbers(MixedNumbers())},
    };
    for (const auto& [name, features] : corpora) {
        for (std::size_t k = 0; k < features.size(); ++k) {
            SCOPED_TRACE(std::string(name) + ", feature " + std::to_string(k));
            const std::vector<int>& kinds = features[k];
            const std::size_t n = kinds.size();
            ASSERT_EQ(n, static_cast<std::size_t>(kCorpusTexts));
            // Two texts drawn at random match with the sum of the values' squared shares.
            std::map<int, double> share;
            for (int v : kinds) share[v] += 1.0 / static_cast<double>(n);
            double chance = 0;
            for (const auto& [value, s] : share) chance += s * s;
            double worst = 0;
            std::size_t worstLag = 0;
            for (std::size_t lag = 1; lag <= 1024; ++lag) {
                std::size_t same = 0;
                for (std::size_t i = 0; i + lag < n; ++i) same += kinds[i] == kinds[i + lag];
                const double rate = static_cast<double>(same) / static_cast<double>(n - lag);
                if (rate > worst) std::tie(worst, worstLag) = std::pair{rate, lag};
            }
            // 0.02 is five standard deviations of a match rate over 15,000 pairs, or more.
            EXPECT_LE(worst, chance + 0.02) << "at lag " << worstLag;
        }
    }
}

TEST(LabInputs, RatiosCompareTheSameInputs) {
    // The ints corpus is what its name says: every text a 32-bit integer, so the 32-bit readers
    // and VAL time the same 200 texts.
    for (const Input& in : IntsCorpus()) EXPECT_EQ(in.kind, InputKind::kInteger) << in.text;
    std::vector<InputSet> sets;
    sets.push_back(CorpusSet("ints", IntsCorpus(), CorpusNumbers::kWhole));
    const Plan plan = MakePlan(std::move(sets), All(), rows::kVal);
    std::set<std::string> cells;
    for (const Cell& c : plan.cells) {
        cells.insert(c.name);
        if (c.baseline >= 0 && c.texts) {
            EXPECT_EQ(c.texts->texts().size(), plan.cells[c.baseline].texts->texts().size())
                << c.name;
        }
    }
    EXPECT_TRUE(cells.count("VALL/ints"));
    EXPECT_TRUE(cells.count("from_chars<int32>/ints"));
    // VALF is exact only below 2^24: it reads part of the corpus, so it is not timed on it.
    EXPECT_FALSE(cells.count("VALF/ints"));
    EXPECT_NE(std::find(plan.skipped.begin(), plan.skipped.end(), "VALF/ints"), plan.skipped.end());
}

} // namespace
