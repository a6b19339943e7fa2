/*
 * Turns input sets and subjects into the cells a run measures, keeping only those whose answers
 * pass the check. MakePlan filters each set through a subject's applies, builds texts or numbers
 * from what remains, runs check on them, and finally links cells to their baselines by index.
 * TextSet, CorpusSet and ScalingSets supply the sets; the scaling ones carry no numbers, so
 * writers get no cell there. Cells come out set by set, and within a set in subject order.
 */
#include "plan.h"

using namespace valbench;

namespace lab {

namespace {

// Wraps plain values as inputs for the writers. The long double is its own reference, hence exact;
// the double counts as exact only if narrowing lost nothing, so 0.5 does and 0.1L does not.
std::vector<Input> AsNumbers(const std::vector<long double>& values) {
    std::vector<Input> numbers;
    for (long double v : values) {
        Input in{};
        in.value = in.value18 = v;
        in.valueDouble = static_cast<double>(v);
        in.exact = in.exact18 = true;
        in.exactDouble = in.valueDouble == v;
        in.text = rows::Describe(v);
        numbers.push_back(in);
    }
    return numbers;
}

} // namespace

InputSet TextSet(const std::string& text) {
    const Input in = ClassifyText(text);
    // The text is classified once and then repeated, so "27959" gives 100 equal inputs and, being
    // an integer, 100 equal numbers.
    InputSet set{ShownText(text), std::vector<Input>(kSingleTextCalls, in), {}};
    set.numbers = in.kind == InputKind::kInteger
                      ? AsNumbers(std::vector<long double>(kSingleTextCalls, in.value))
                      : AsNumbers(WholeNumbers());
    return set;
}

InputSet CorpusSet(const std::string& name, std::vector<Input> inputs) {
    return InputSet{name, std::move(inputs),
                    name == "decimals" ? AsNumbers(MixedNumbers()) : AsNumbers(WholeNumbers())};
}

bool IsLengthSet(const std::string& name) {
    // rfind with position 0 can match only at the start, so "int-7" passes and "print-7" does not.
    return name.rfind("int-", 0) == 0 || name.rfind("dec-", 0) == 0;
}

std::vector<InputSet> ScalingSets() {
    std::vector<InputSet> sets;
    for (int digits = 1; digits <= 18; ++digits) {
        sets.push_back(
            {"int-" + std::to_string(digits), IntegersOfLength(digits, kScalingTexts), {}});
    }
    for (int digits = 1; digits <= 40; ++digits) {
        sets.push_back(
            {"dec-" + std::to_string(digits), DecimalsOfLength(digits, kScalingTexts), {}});
    }
    return sets;
}

Plan MakePlan(std::vector<InputSet> sets, const std::vector<const Subject*>& subjects,
              const std::string& baseline) {
    Plan plan;
    plan.sets = std::move(sets);
    for (std::size_t s = 0; s < plan.sets.size(); ++s) {
        const InputSet& set = plan.sets[s];
        const bool scalingSet = IsLengthSet(set.name);
        for (const Subject* subject : subjects) {
            const bool writes = subject->family == Family::kFormatting;
            if (scalingSet && writes) continue;
            // Cost against length: integer readers on the integers only.
            if (scalingSet && set.name[0] == 'd' && subject->family == Family::kInteger) continue;
            const std::vector<Input>& source = writes ? set.numbers : set.inputs;
            std::vector<Input> own;
            for (const Input& in : source) {
                if (subject->applies(in)) own.push_back(in);
            }
            // A cell times the whole set or nothing: a subject that reads only part of a corpus
            // would be timed on other work than its peers.
            if (own.empty() || (!writes && own.size() != source.size())) {
                // Pairs dropped from a length set go unrecorded.
                if (!scalingSet)
                    plan.skipped.push_back(std::string(subject->name) + "/" + set.name);
                continue;
            }
            Cell cell{subject, s, std::string(subject->name) + "/" + set.name, -1, nullptr, {}};
            if (writes) {
                for (const Input& in : own) cell.numbers.push_back(in.value);
            } else {
                cell.texts = std::make_unique<LabTexts>(own);
            }
            bool correct = true;
            // Stops at the first wrong answer, so a cell adds at most one failure. Index i relies
            // on texts() keeping the order of own.
            for (std::size_t i = 0; i < own.size() && correct; ++i) {
                std::string why;
                const LabText none{};
                const LabText& text = writes ? none : cell.texts->texts()[i];
                if (!subject->check(own[i], text, why)) {
                    plan.failures.push_back({cell.name, ShownText(own[i].text), why});
                    correct = false;
                }
            }
            if (correct) plan.cells.push_back(std::move(cell));
        }
    }
    // Baselines: the same set's cell of the baseline subject, or of NumToText for writers.
    for (Cell& cell : plan.cells) {
        const std::string want =
            cell.subject->family == Family::kFormatting ? std::string("NumToText") : baseline;
        // Indexes are taken only now that no cell will be added or dropped. The baseline cell
        // finds itself; on a set where it has no cell, baseline stays -1.
        for (std::size_t j = 0; j < plan.cells.size(); ++j) {
            if (plan.cells[j].set == cell.set && want == plan.cells[j].subject->name) {
                cell.baseline = static_cast<int>(j);
            }
        }
    }
    return plan;
}

} // namespace lab
