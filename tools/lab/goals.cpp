/*
 * Judges the speed goals of kGoals on the rounds of a run. GoalSets and GoalSubjects say what has
 * to be measured; EvaluateGoals then looks up both cells of each goal in the plan and takes their
 * paired ratio, and GoalLine turns a result into text.
 */
#include "goals.h"

#include <cmath>
#include <cstdio>

std::vector<InputSet> GoalSets() {
    return {TextSet("27959"), CorpusSet("decimals", DecimalsCorpus())};
}

std::vector<std::string> GoalSubjects() {
    std::vector<std::string> names;
    for (const GoalSpec& g : kGoals) {
        for (const char* name : {g.ours, g.peer}) {
            bool have = false;
            // VAL stands in three goals but is listed once, at its first mention.
            for (const std::string& n : names) have = have || n == name;
            if (!have) names.push_back(name);
        }
    }
    return names;
}

std::vector<GoalResult> EvaluateGoals(const Plan& plan, const Gathered& all, int processes,
                                      std::uint64_t seed) {
    const Gathered gathered = QuietRounds(all);
    auto find = [&](const std::string& name) {
        for (std::size_t i = 0; i < plan.cells.size(); ++i) {
            if (plan.cells[i].name == name) return static_cast<int>(i);
        }
        return -1;
    };
    std::vector<GoalResult> results;
    for (const GoalSpec& g : kGoals) {
        const int ours = find(std::string(g.ours) + "/" + g.inputs);
        const int peer = find(std::string(g.peer) + "/" + g.inputs);
        // A goal with a cell missing from the plan keeps these values, so it is reported as missed
        // with NaN figures.
        GoalResult r{g.name, Estimate{NAN, NAN, NAN}, g.target, false};
        if (ours >= 0 && peer >= 0) {
            r.ratio = PairedRatio(gathered, processes, static_cast<std::size_t>(ours),
                                  static_cast<std::size_t>(peer), seed);
            // Strictly below: an upper end of 0.79 meets a target of 0.8, one of 0.8 does not.
            r.met = r.ratio.high < g.target;
        }
        results.push_back(r);
    }
    return results;
}

std::string GoalLine(const GoalResult& g) {
    char text[256];
    std::snprintf(text, sizeof text, "goal %s ratio %.3f [%.3f, %.3f] target %.2f %s",
                  g.name.c_str(), g.ratio.median, g.ratio.low, g.ratio.high, g.target,
                  g.met ? "met" : "missed");
    return text;
}
