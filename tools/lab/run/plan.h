// What one run of the lab measures: the input sets, and a cell for every subject on every set
// it reads, each checked before anything is timed. The parent and every worker make the same
// plan from the same options, so a cell is known by its index everywhere.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/lab/registry/registry.h"

namespace lab {

enum class SetKind {
    kText,          // one text, many times: its label is the text as shown
    kCorpus,        // a list of texts: its label is the corpus's name
    kIntegerDigits, // the cost against length: integers of `length` digits
    kDecimalDigits, // decimals of `length` significant digits
};

struct InputSet {
    SetKind kind = SetKind::kText;
    int length = 0; // kIntegerDigits, kDecimalDigits
    std::string label{};
    std::vector<Input> inputs{};  // what the reading subjects read
    std::vector<Input> numbers{}; // what the writing subjects write (their value)

    bool IsLength() const {
        return kind == SetKind::kIntegerDigits || kind == SetKind::kDecimalDigits;
    }
    // As cells are named after it: "27959", "decimals", "int-7", "dec-12".
    std::string Name() const;
};

struct Cell {
    const Subject* subject;
    std::size_t set;
    std::string name;                      // subject/set, as the JSON names it
    int baseline;                          // index of the cell its ratio is taken to, -1 for none
    std::shared_ptr<const LabTexts> texts; // the set's, shared by its reading cells
    std::vector<long double> numbers;
    bool cold = false; // a corpus: walked in a new order each trial
    CellData Data() const {
        CellData d = texts ? CellData{&texts->texts(), nullptr} : CellData{nullptr, &numbers};
        d.passes = PassesFor(d.Inputs());
        d.cold = cold;
        return d;
    }
};

struct Failure {
    std::string subject;
    std::string input;
    std::string why;
};

struct Plan {
    std::vector<InputSet> sets;
    std::vector<Cell> cells;
    std::vector<Failure> failures;    // subjects that gave a wrong answer: not timed
    std::vector<std::string> skipped; // subject/set pairs with no input of their kind
};

// Ratios of reading subjects go to the subject named `baseline` (rows::kVal unless asked
// otherwise; any copy of the name will do), of writing subjects to NumToText, always on the same
// input set. Every subject's answers are checked, and a subject with a wrong one is not
// timed; a plan made kUnjudged checks none (for a worker under a simulator, whose arithmetic is
// not the machine's: its parent has checked them natively).
enum class Answers { kChecked, kUnjudged };
Plan MakePlan(std::vector<InputSet> sets, const std::vector<const Subject*>& subjects,
              const char* baseline, Answers answers = Answers::kChecked);

// What identifies a plan: its cells (name, set, baseline, block) and every input they read, as
// 16 hexadecimal digits. Each worker says its plan's digest in its first line, and the parent
// takes no figure from a worker whose plan is not its own (a cell is known by its index).
std::string PlanDigest(const Plan& plan);

// The input sets of an ordinary run: one text repeated (named by its first bytes; the writers
// write its value, and sit it out when it has none they can write), or a corpus, whose writers
// write whole numbers or, beside a corpus of decimals, whole numbers and decimals.
InputSet TextSet(const std::string& text);
InputSet CorpusSet(const std::string& name, std::vector<Input> inputs, CorpusNumbers numbers);
// The cost against length: integers of 1 to kMaxIntegerDigits digits, decimals of 1 to
// kMaxDecimalDigits significant digits.
inline constexpr int kMaxIntegerDigits = 18;
inline constexpr int kMaxDecimalDigits = 40;
std::vector<InputSet> ScalingSets();

inline constexpr std::size_t kSingleTextCalls = 100;
inline constexpr int kScalingTexts = 16;

} // namespace lab
