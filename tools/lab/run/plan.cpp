#include "plan.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "tools/lab/stats/random.h"

using namespace valbench;

namespace lab {

namespace {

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

std::string InputSet::Name() const {
    switch (kind) {
    case SetKind::kIntegerDigits:
        return "int-" + std::to_string(length);
    case SetKind::kDecimalDigits:
        return "dec-" + std::to_string(length);
    default:
        return label;
    }
}

InputSet TextSet(const std::string& text) {
    const Input in = ClassifyText(text);
    InputSet set{.kind = SetKind::kText,
                 .label = ShownName(text),
                 .inputs = std::vector<Input>(kSingleTextCalls, in)};
    // The writers write the text's own value, where every one of them can: within double's
    // normal range (fmt<double> writes a double), or zero.
    const long double size = std::fabs(in.value);
    if (in.kind != InputKind::kOther &&
        (size == 0 || (size >= std::numeric_limits<double>::min() &&
                       size <= std::numeric_limits<double>::max()))) {
        set.numbers = AsNumbers(std::vector<long double>(kSingleTextCalls, in.value));
    }
    return set;
}

InputSet CorpusSet(const std::string& name, std::vector<Input> inputs, CorpusNumbers numbers) {
    return InputSet{
        .kind = SetKind::kCorpus,
        .label = name,
        .inputs = std::move(inputs),
        .numbers = AsNumbers(numbers == CorpusNumbers::kMixed ? MixedNumbers() : WholeNumbers())};
}

std::vector<InputSet> ScalingSets() {
    std::vector<InputSet> sets;
    for (int digits = 1; digits <= kMaxIntegerDigits; ++digits) {
        sets.push_back({.kind = SetKind::kIntegerDigits,
                        .length = digits,
                        .inputs = IntegersOfLength(digits, kScalingTexts)});
    }
    for (int digits = 1; digits <= kMaxDecimalDigits; ++digits) {
        sets.push_back({.kind = SetKind::kDecimalDigits,
                        .length = digits,
                        .inputs = DecimalsOfLength(digits, kScalingTexts)});
    }
    return sets;
}

Plan MakePlan(std::vector<InputSet> sets, const std::vector<const Subject*>& subjects,
              const char* baseline, Answers answers) {
    Plan plan;
    plan.sets = std::move(sets);
    for (std::size_t s = 0; s < plan.sets.size(); ++s) {
        const InputSet& set = plan.sets[s];
        const bool scalingSet = set.IsLength();
        // One copy of the set's texts for all its readers: a corpus file's texts are held twice
        // at most (as inputs and as texts), however many subjects read them.
        std::shared_ptr<const LabTexts> texts;
        for (const Subject* subject : subjects) {
            const bool writes = subject->direction == Direction::kWrites;
            if (scalingSet && writes) continue;
            // Cost against length: integer readers on the integers only.
            if (set.kind == SetKind::kDecimalDigits && subject->family == Family::kInteger)
                continue;
            const std::vector<Input>& source = writes ? set.numbers : set.inputs;
            std::vector<const Input*> own;
            for (const Input& in : source) {
                if (subject->applies(in)) own.push_back(&in);
            }
            // A cell times the whole set or nothing: a subject that reads only part of a corpus
            // would be timed on other work than its peers.
            if (own.empty() || (!writes && own.size() != source.size())) {
                if (!scalingSet)
                    plan.skipped.push_back(std::string(subject->name) + "/" + set.Name());
                continue;
            }
            Cell cell{subject, s, std::string(subject->name) + "/" + set.Name(), -1, nullptr, {}};
            cell.cold = set.kind == SetKind::kCorpus;
            if (writes) {
                for (const Input* in : own) cell.numbers.push_back(in->value);
            } else {
                if (!texts) texts = std::make_shared<const LabTexts>(set.inputs);
                cell.texts = texts;
            }
            bool correct = true;
            for (std::size_t i = 0; answers == Answers::kChecked && i < own.size() && correct;
                 ++i) {
                std::string why;
                const LabText none{};
                const LabText& text = writes ? none : cell.texts->texts()[i];
                if (!subject->check(*own[i], text, why)) {
                    plan.failures.push_back({cell.name, ShownText(own[i]->text), why});
                    correct = false;
                }
            }
            if (correct) plan.cells.push_back(std::move(cell));
        }
    }
    // Baselines: the same set's cell of the baseline subject, or of NumToText for writers, found
    // by the name's value: a name built at run time (std::string("VAL").c_str()) is the same
    // subject as the row's own.
    for (Cell& cell : plan.cells) {
        const std::string_view want =
            cell.subject->direction == Direction::kWrites ? rows::kNumToText : baseline;
        for (std::size_t j = 0; j < plan.cells.size(); ++j) {
            if (plan.cells[j].set == cell.set && want == plan.cells[j].subject->name) {
                cell.baseline = static_cast<int>(j);
            }
        }
    }
    return plan;
}

std::string PlanDigest(const Plan& plan) {
    std::string said;
    auto number = [&](long double v) {
        char bits[sizeof v];
        std::memcpy(bits, &v, sizeof v);
        said.append(bits, 10); // the 80 bits of the value, not the padding after them
    };
    for (const InputSet& set : plan.sets) {
        said += set.Name() + '\n';
        for (const Input& in : set.inputs) said += in.text + '\n';
        for (const Input& in : set.numbers) number(in.value);
    }
    for (const Cell& cell : plan.cells) {
        said += cell.name + ' ' + std::to_string(cell.set) + ' ' + std::to_string(cell.baseline) +
                ' ' + std::to_string(cell.Data().Calls()) + (cell.cold ? " cold\n" : " hot\n");
    }
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(SeedOf(said)));
    return digest;
}

} // namespace lab
