// The speed goals: paired ratios of our conversions to their peers. A goal is met only when the
// upper end of its 95 % interval is below the target, so noise cannot claim it.
#pragma once

#include <string>
#include <vector>

#include "tools/lab/run/plan.h"
#include "tools/lab/summary/summarise.h"

namespace lab {

// The goals' input sets, in the order GoalSets makes them.
enum class GoalInputs {
    kSpecimen,    // "27959"
    kDecimals,    // the decimals corpus (mixed numbers for the writers)
    kPointOne,    // "0.1": an inexact result, hot
    kInts,        // the other built-in corpora, cold
    kCoordinates, //
    kMoney,       //
};

// Subjects are the registry rows' names (rows::), compared by their value, so a goal names a
// row whatever copy of the name it holds.
struct GoalSpec {
    const char* name;
    const char* ours;
    const char* peer;
    GoalInputs inputs;
    double target;
};

inline constexpr GoalSpec kGoals[] = {
    {"VALL/from_chars<int32>", rows::kVall, rows::kFromCharsInt32, GoalInputs::kSpecimen, 0.8},
    {"Vorn/from_chars<int32>", rows::kVorn, rows::kFromCharsInt32, GoalInputs::kSpecimen, 0.8},
    {"VAL/fast_float", rows::kVal, rows::kFastFloat, GoalInputs::kSpecimen, 0.7},
    {"VAL/strtold", rows::kVal, rows::kStrtold, GoalInputs::kSpecimen, 0.2},
    {"VAL/strtold(decimals)", rows::kVal, rows::kStrtold, GoalInputs::kDecimals, 0.2},
    {"NumToText/snprintf(numbers)", rows::kNumToText, rows::kSnprintf, GoalInputs::kDecimals, 0.15},
    // What a library user pays against the run-time's own entry, on the same inputs.
    {"valbench::val/VAL", rows::kApiVal, rows::kVal, GoalInputs::kSpecimen, 1.25},
    {"valbench::num_to_text/NumToText(numbers)", rows::kApiNumToText, rows::kNumToText,
     GoalInputs::kDecimals, 1.25},
    // The library's engine, from a caller with clean x87 flags, against the fastest peer.
    {"valbench::val/fast_float", rows::kApiVal, rows::kFastFloat, GoalInputs::kSpecimen, 0.6},
    {"valbench::val/fast_float(0.1)", rows::kApiVal, rows::kFastFloat, GoalInputs::kPointOne, 0.8},
    {"valbench::val/fast_float(decimals)", rows::kApiVal, rows::kFastFloat, GoalInputs::kDecimals,
     0.6},
    {"valbench::val/fast_float(coordinates)", rows::kApiVal, rows::kFastFloat,
     GoalInputs::kCoordinates, 0.6},
    {"valbench::val/fast_float(money)", rows::kApiVal, rows::kFastFloat, GoalInputs::kMoney, 0.6},
    {"valbench::val_many/fast_float(ints)", rows::kApiValMany, rows::kFastFloat, GoalInputs::kInts,
     0.5},
    {"valbench::val_many/fast_float(decimals)", rows::kApiValMany, rows::kFastFloat,
     GoalInputs::kDecimals, 0.5},
    {"valbench::val_many/fast_float(coordinates)", rows::kApiValMany, rows::kFastFloat,
     GoalInputs::kCoordinates, 0.5},
    {"valbench::val_many/fast_float(money)", rows::kApiValMany, rows::kFastFloat,
     GoalInputs::kMoney, 0.5},
    {"valbench::num_to_text/snprintf(numbers)", rows::kApiNumToText, rows::kSnprintf,
     GoalInputs::kDecimals, 0.10},
};

// The input sets and subjects the goals need.
std::vector<InputSet> GoalSets();
std::vector<std::string> GoalSubjects();

struct GoalResult {
    std::string name;
    Estimate ratio; // NaN when a subject could not be timed or the pairs make no figure
    double target;
    bool met;
    std::string why = {}; // where the ratio is NaN: why, for the goal's line
};

std::vector<GoalResult> EvaluateGoals(const Plan& plan, const Gathered& gathered, int processes,
                                      std::uint64_t seed);

// valconv --batch on a million "val" lines against a plain C loop doing the same job (fgets,
// the hex decoded by hand, strtold, printf("%La")): whole processes, timed in alternating pairs,
// the goal's ratio the median of the pairs' ratios. Both programs must lie beside valbench-lab.
inline constexpr double kBatchGoalTarget = 0.5;
inline constexpr int kBatchLines = 1000000;
inline constexpr int kBatchPairs = 7;
GoalResult MeasureBatchGoal(std::uint64_t seed); // its `why` says what failed, if anything

// "goal NAME ratio X [LOW, HIGH] target Y met" (or "missed"), and where there is no ratio, why
// in parentheses after it.
std::string GoalLine(const GoalResult& goal);

} // namespace lab
