// One run of the lab: check every subject on its inputs, time the ones that passed, summarise.
// `S` is the services type: the real counter for the tool, a scripted one in tests.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "corpus.h"
#include "cpu.h"
#include "measure.h"
#include "stats.h"
#include "subjects.h"

struct Row {
    std::string subject;
    std::size_t calls; // per block
    Summary summary;
    double ratio; // median over the baseline's median; NaN without a baseline
};

struct Failure {
    std::string subject;
    std::string input;
    std::string why;
};

struct LabResult {
    std::string inputs; // what was read: the text, or the corpus
    std::string baseline;
    int repeats = 0;
    CpuInfo cpu;
    std::vector<Row> rows;
    std::vector<Failure> failures;    // subjects that gave a wrong result: not timed
    std::vector<std::string> skipped; // subjects with no input of their kind
    std::vector<std::string> warnings;
};

inline constexpr double kSpreadWarningPercent = 5.0;
inline constexpr std::size_t kSingleTextCalls = 100;

// Runs `subjects` over `inputs` (parsing) and `numbers` (formatting).
template <class S>
LabResult RunLab(const std::string& label, const std::vector<Input>& inputs,
                 const std::vector<long double>& numbers,
                 const std::vector<const Subject*>& subjects, const std::string& baseline,
                 int repeats, const CpuInfo& cpu) {
    LabResult result;
    result.inputs = label;
    result.baseline = baseline;
    result.repeats = repeats;
    result.cpu = cpu;

    // First every subject's check, then the timing. The K measurements go round the subjects,
    // one each per round, so a machine that changes speed during the run (a busy neighbour, a
    // clock step) shifts every subject alike and the ratios stay fair.
    struct Plan {
        const Subject* subject;
        std::unique_ptr<LabTexts> texts; // parsing subjects: their own inputs
        std::vector<CycleCount> blocks;
    };
    std::vector<Plan> plans;
    for (const Subject* subject : subjects) {
        std::string why;
        if (subject->formats) {
            if (numbers.empty()) {
                result.skipped.push_back(subject->name);
                continue;
            }
            bool correct = true;
            for (long double n : numbers) {
                if (!CheckNumber(subject->id, n, why)) {
                    result.failures.push_back(
                        {subject->name, std::to_string(static_cast<long long>(n)), why});
                    correct = false;
                    break;
                }
            }
            if (correct) plans.push_back(Plan{subject, nullptr, {}});
            continue;
        }
        std::vector<Input> own;
        for (const Input& in : inputs) {
            if (Applies(subject->id, in)) own.push_back(in);
        }
        if (own.empty()) {
            result.skipped.push_back(subject->name);
            continue;
        }
        auto texts = std::make_unique<LabTexts>(own);
        bool correct = true;
        for (std::size_t i = 0; i < own.size() && correct; ++i) {
            if (!CheckInput(subject->id, own[i], texts->texts()[i], why)) {
                result.failures.push_back({subject->name, own[i].text, why});
                correct = false;
            }
        }
        if (correct) plans.push_back(Plan{subject, std::move(texts), {}});
    }

    for (int k = 0; k < repeats; ++k) {
        for (Plan& plan : plans) {
            const std::vector<CycleCount> one =
                plan.subject->formats ? MeasureFormatting<S>(plan.subject->id, numbers, 1)
                                      : MeasureParsing<S>(plan.subject->id, plan.texts->texts(), 1);
            plan.blocks.insert(plan.blocks.end(), one.begin(), one.end());
        }
    }
    for (const Plan& plan : plans) {
        const std::size_t calls =
            plan.subject->formats ? numbers.size() : plan.texts->texts().size();
        result.rows.push_back(Row{plan.subject->name, calls, Summarise(plan.blocks, calls), NAN});
    }

    double base = NAN;
    for (const Row& row : result.rows) {
        if (row.subject == baseline) base = row.summary.medianPerCall;
    }
    for (Row& row : result.rows) {
        if (base > 0) row.ratio = row.summary.medianPerCall / base;
        if (row.summary.spreadPercent > kSpreadWarningPercent) {
            result.warnings.push_back(row.subject + ": spread " +
                                      std::to_string(row.summary.spreadPercent).substr(0, 5) +
                                      " % is above 5 %: the machine was busy or the count is tiny");
        }
    }
    if (cpu.hypervisor) {
        result.warnings.insert(result.warnings.begin(),
                               "running under a hypervisor: ticks may include other guests' work");
    }
    if (!cpu.invariantTsc) {
        result.warnings.insert(result.warnings.begin(),
                               "no invariant TSC: ticks are not a fixed rate, compare with care");
    }
    return result;
}

// The inputs of a single text, repeated so that a block holds kSingleTextCalls calls.
std::vector<Input> RepeatedText(const std::string& text);
