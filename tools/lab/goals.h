// The speed goals: paired ratios of our conversions to their peers. A goal is met only when the
// upper end of its 95 % interval is below the target, so noise cannot claim it.
#pragma once

#include <string>
#include <vector>

#include "plan.h"
#include "summary.h"

namespace lab {

struct GoalSpec {
    const char* name;
    const char* ours;
    const char* peer;
    const char* inputs; // the input set: "27959" or "decimals" (mixed numbers for the writers)
    double target;
};

inline constexpr GoalSpec kGoals[] = {
    {"VALL/from_chars<int32>", "VALL", "from_chars<int32>", "27959", 0.8},
    {"Vorn/from_chars<int32>", "Vorn", "from_chars<int32>", "27959", 0.8},
    {"VAL/fast_float", "VAL", "fast_float", "27959", 0.7},
    {"VAL/strtold", "VAL", "strtold", "27959", 0.2},
    {"VAL/strtold(decimals)", "VAL", "strtold", "decimals", 0.2},
    {"NumToText/snprintf(numbers)", "NumToText", "snprintf(%.15Lg)", "decimals", 0.15},
};

// The input sets and subjects the goals need.
std::vector<InputSet> GoalSets();
std::vector<std::string> GoalSubjects();

struct GoalResult {
    std::string name;
    Estimate ratio; // NaN when a subject could not be timed
    double target;
    bool met;
};

std::vector<GoalResult> EvaluateGoals(const Plan& plan, const Gathered& gathered, int processes,
                                      std::uint64_t seed);

// valconv --batch on a million "val" lines against a plain C loop doing the same job (fgets,
// the hex decoded by hand, strtold, printf("%La")): whole processes, timed in alternating pairs,
// the goal's ratio the median of the pairs' ratios. Both programs must lie beside valbench-lab.
inline constexpr double kBatchGoalTarget = 0.5;
inline constexpr int kBatchLines = 1000000;
inline constexpr int kBatchPairs = 7;
GoalResult MeasureBatchGoal(std::uint64_t seed, std::string& why);

// "goal NAME ratio X [LOW, HIGH] target Y met" (or "missed").
std::string GoalLine(const GoalResult& goal);

} // namespace lab
