// The lab's verdicts, decided in one place: whether two saved runs differ (`compare`), whether
// two builds differ (`ab`), whether a goal is met (`--goals`), and which rounds count towards a
// figure. Each rule is named once here with its reason; the commands gather the figures and
// print what these routines decide. A new kind of figure brings its rule here, beside these.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/lab/stats/stats.h"

namespace lab {

enum class Change { kNone, kFaster, kSlower, kNotJudged };

struct Verdict {
    Change change = Change::kNone;
    bool weak = false; // a side had fewer than kLeastWorkers workers: read it with care
};

// "faster", "slower", "no change", "not judged", with " (under 5 workers: weak)" for a weak
// one.
std::string VerdictText(const Verdict& verdict);

// ---- Two saved runs (`compare`) ---------------------------------------------------------------

// A cell's samples are its workers' medians, one a worker: rounds of one process share its
// state and are not independent of each other, so a test that took them one by one would call
// the drift of one process a change.
// Between two runs the whole machine moves every cell together by a percent or two (on a busy
// host, by tens of percent): with at least this many cells in common, their median change is
// taken for the machine's, and each cell is judged on what lies beyond it.
inline constexpr std::size_t kMachineCells = 3;
// The largest shared move in which a cell is judged. When the host puts one run on processors
// far slower or faster than the other's, every subject moves by its own amount, not by the
// machine's: in runs of one build whose cells moved 20 to 42 % together, single cells moved up
// to 33 % beyond that (empty-reader +29 % at -28 %, valbench::num_to_text -25 % at +42 %), and
// were called changed. Beyond this the two runs are of two machines, and no cell is judged.
inline constexpr double kMostMachineMove = 0.10;
// The test: Mann-Whitney U over the two runs' worker medians, two-sided; a change needs p below
// this. With ten workers a side, p reaches 0.0002 for two runs that do not overlap at all.
inline constexpr double kCompareP = 0.01;
// The least change beyond the machine's that is called. Between runs of one build each subject
// moves by its own 1 to 2.5 % on a quiet machine (the processes' layouts, the host's state), so a
// smaller move is no evidence of the code, whatever p says.
inline constexpr double kCompareLeastChange = 0.03;
// The least number of workers a side for a verdict that is not weak: with fewer, the U test
// cannot reach a small p, and one odd process weighs a fifth of the side or more.
inline constexpr std::size_t kLeastWorkers = 5;

// The verdict on a cell from the U test's p and its change beyond the machine's (a fraction,
// -0.05 for 5 % faster), given the machine's move and each side's workers.
Verdict CompareVerdict(double p, double beyond, double machine, std::size_t oldWorkers,
                       std::size_t newWorkers);
// Whether the machine moved too far between two runs for any cell to be judged.
bool MachineMovedTooFar(double machine);

// ---- Two builds side by side (`ab`) -----------------------------------------------------------

// `ab` measures the two builds by turns, cell by cell, milliseconds apart, so the machine falls on
// both alike and the change of each pair is the code's: a change is called when its whole 95 %
// interval lies on one side of none, and it is at least this large (below it, a change is real
// but too small to be worth telling).
inline constexpr double kAbLeastChange = 0.01;

// The verdict on a cell from its change (new / old - 1) and that change's 95 % interval.
Verdict AbVerdict(const Estimate& change);

// ---- Simulated counts (`ab --simulate`, `compare` of two simulated runs) -----------------------

// A simulated run counts each cell once, and the counts repeat from run to run of one build: so a
// change needs no interval and no test, it is the change of the counts, exactly. The instructions
// repeat exactly, at any load and in any environment, and a rebuild moves none in the cells whose
// code it did not touch: a change of at least this much in a cell's instructions is called (two
// instructions more in strtol's call, about 1 % of it, moved its cell's by 1.01 %, and no other
// cell's at all):
inline constexpr double kSimulatedLeastChange = 0.005;
// The simulated misses and mispredictions move without the code: the environment's size moves
// the stack (over environments of 0 to 5,000 bytes 8 of 25 cells' simulated cycles moved, by up
// to 0.04 %), and a rebuild moves code and tables, and with them which lines share a set of the
// simulated caches and which branches an entry of the simulated predictor (a build whose help
// text and `compare` had changed moved other cells' simulated cycles by up to 0.33 %). A change of
// the simulated cycles alone is called from this much, well beyond that; it then gives the
// verdict's direction, since it weighs the instructions and the misses together.
inline constexpr double kSimulatedLeastCyclesChange = 0.02;

// The verdict on a cell from the changes of its instructions and its simulated cycles (new /
// old - 1 each).
Verdict SimulatedVerdict(double instructionsChange, double cyclesChange);

// ---- Goals (`--goals`) ------------------------------------------------------------------------

// A goal is met only when the upper end of its ratio's 95 % interval is below the target, so
// noise cannot claim it; a ratio that could not be measured (NaN) meets nothing.
bool GoalMet(const Estimate& ratio, double target);

// ---- Which rounds count -----------------------------------------------------------------------

// Ticks and cycles come from every round of every cell, the baseline included, in a run's
// figures and in `compare` alike: one rule, so a cell and its baseline are never judged on
// samples chosen differently.

// A round is in the processor's fast state when its state probe (the digit loop of
// run/state_probe.h, the slower of its readings at the round's start and end) lies within this
// much of the run's fastest level. On this VM a run's fast readings lay within 10 % of each
// other and the slow ones 50 to 140 % above them, at the same clock; a margin well between the
// two keeps a fast round whose probe was disturbed and no slow one.
inline constexpr double kFastStatePercent = 25.0;
bool RoundIsFast(double stateCycles, double fastest);
// The run's fastest level: the lowest reading with at least kFastestLevelRounds readings (itself
// among them, or all of them when there are fewer) within kFastestLevelPercent above it. Not
// the lowest reading alone: now and then one lies far below the rest (2.8 cycles in a run whose
// fast rounds read 6 to 7), and taken for the fast state it made every round slow.
inline constexpr int kFastestLevelRounds = 3;
inline constexpr double kFastestLevelPercent = 10.0;
double FastestLevel(std::vector<double> stateCycles); // NaN without a finite reading
// The ratios come from the fast rounds alone when at least this share of the probed rounds is
// fast: every subject costs its own amount more in the slow state (VALL/VAL 0.68 fast, 0.90
// slow), so a run's ratios are of one state only if its rounds are, and runs agree only in the
// same state. Workers move to the fastest processor before each round, and most rounds are
// fast then; in a run where the host left too few fast processors for that, the ratios come
// from every round, by the rule below, and the run says which state most of them were in.
inline constexpr double kLeastFastShare = 0.5;
bool FastRoundsCount(int fastRounds, int probedRounds);

// A ratio's pair is quiet when its baseline, measured beside the cell, lies within this much of
// the baseline's typical time in the rounds that count (the median of all its measurements
// there, its own and those beside cells), on either side. Within a round the processor can
// still change state, or run now and then far faster for a moment, and every subject changes
// by its own amount there: a ratio from such a pair is of another machine. The pairs at the
// typical speed are most of a run on a quiet machine and on a busy one alike, so judging
// against the median keeps them. (Judging against the run's best minute, the 1st percentile,
// kept 2 to 20 % of the pairs in eight default runs at load 17 to 23 and gave no ratio at all
// in six; its rare fast readings came with ratios 18 to 43 % off the usual ones. docs/lab.md,
// "Ratios at load", has the rules tried and their figures.)
inline constexpr double kQuietPercent = 10.0;
bool PairIsQuiet(double baselineBeside, double typical);

// A ratio needs at least this share of its pairs quiet. In runs where the host left 5 to 19 %
// of a cell's pairs quiet, the ratios from those few lay up to 35 % from the runs before and
// after, outside both intervals: on a processor that busy the baseline's quiet readings do not
// mean the subject ran at full speed beside them.
inline constexpr double kLeastQuietShare = 0.2;
// And quiet pairs from at least this many workers, when as many ran: from one worker alone its
// interval could not hold what moves from one process to the next (on a loaded machine such a
// ratio came out at +-0.4 % and lay outside the next run's interval for most cells).
inline constexpr int kLeastQuietWorkers = 2;

// Whether a cell's quiet pairs make a ratio: `quietWorkers` of the `workers` that measured it
// gave quiet pairs, `quietPairs` of its `pairs` in all.
bool RatioStands(int quietWorkers, int workers, double quietPairs, double pairs);

} // namespace lab
