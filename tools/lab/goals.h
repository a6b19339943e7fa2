// The speed goals: ratios of our conversions to the peers, each from one run of the lab.
#pragma once

#include <string>
#include <vector>

#include "lab.h"
#include "report.h"

struct GoalSpec {
    const char* name;
    const char* ours;
    const char* peer;
    const char* inputs; // "27959", "decimals" or "whole numbers"
    double target;
};

inline constexpr GoalSpec kGoals[] = {
    {"VALL/from_chars<int32>", "VALL", "from_chars<int32>", "27959", 0.8},
    {"Vorn/from_chars<int32>", "Vorn", "from_chars<int32>", "27959", 0.8},
    {"VAL/fast_float", "VAL", "fast_float", "27959", 1.0},
    {"VAL/strtold", "VAL", "strtold", "27959", 0.2},
    {"VAL/strtold(decimals)", "VAL", "strtold", "decimals", 0.25},
    {"NumToText/snprintf(whole-numbers)", "NumToText", "snprintf(%.15Lg)", "whole numbers", 0.2},
};

template <class S>
std::vector<GoalResult> RunGoals(int repeats, const CpuInfo& cpu) {
    std::vector<const Subject*> text, decimals, formatting;
    for (const GoalSpec& g : kGoals) {
        auto& set = std::string(g.inputs) == "27959"      ? text
                    : std::string(g.inputs) == "decimals" ? decimals
                                                          : formatting;
        for (const char* name : {g.ours, g.peer}) {
            const Subject* s = FindSubject(name);
            bool have = false;
            for (const Subject* t : set) have = have || t == s;
            if (!have) set.push_back(s);
        }
    }
    const LabResult onText =
        RunLab<S>("\"27959\"", RepeatedText("27959"), {}, text, "", repeats, cpu);
    const LabResult onDecimals =
        RunLab<S>("decimals", DecimalsCorpus(), {}, decimals, "", repeats, cpu);
    const LabResult onNumbers =
        RunLab<S>("whole numbers", {}, WholeNumbers(), formatting, "", repeats, cpu);

    auto median = [](const LabResult& r, const char* subject) {
        for (const Row& row : r.rows) {
            if (row.subject == subject) return row.summary.medianPerCall;
        }
        return static_cast<double>(NAN);
    };
    std::vector<GoalResult> results;
    for (const GoalSpec& g : kGoals) {
        const LabResult& r = std::string(g.inputs) == "27959"      ? onText
                             : std::string(g.inputs) == "decimals" ? onDecimals
                                                                   : onNumbers;
        results.push_back(GoalResult{g.name, median(r, g.ours) / median(r, g.peer), g.target});
    }
    return results;
}
