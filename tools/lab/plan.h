// What one run of the lab measures: the input sets, and a cell for every subject on every set
// it reads, each checked before anything is timed. The parent and every worker make the same
// plan from the same options, so a cell is known by its index everywhere.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "registry.h"

namespace lab {
using namespace ::valbench;

struct InputSet {
    std::string name;           // "27959", "decimals", "int-7" ...
    std::vector<Input> inputs;  // what the reading subjects read
    std::vector<Input> numbers; // what the writing subjects write (their value)
};

struct Cell {
    const Subject* subject;
    std::size_t set;
    std::string name; // subject/set, as the JSON names it
    int baseline;     // index of the cell its ratio is taken to, -1 for none
    std::unique_ptr<LabTexts> texts;
    std::vector<long double> numbers;
    CellData Data() const {
        CellData d = texts ? CellData{&texts->texts(), nullptr} : CellData{nullptr, &numbers};
        d.passes = PassesFor(d.Inputs());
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

// Ratios of reading subjects go to `baseline` (VAL unless asked otherwise), of writing subjects
// to NumToText, always on the same input set.
Plan MakePlan(std::vector<InputSet> sets, const std::vector<const Subject*>& subjects,
              const std::string& baseline);

// The input sets of an ordinary run: one text repeated (its number for the writers, or whole
// numbers when it is no integer), or a corpus.
InputSet TextSet(const std::string& text);
InputSet CorpusSet(const std::string& name, std::vector<Input> inputs);
// The cost against length: integers of 1 to 18 digits ("int-N"), decimals of 1 to 40 digits
// ("dec-N").
std::vector<InputSet> ScalingSets();
bool IsLengthSet(const std::string& name);

inline constexpr std::size_t kSingleTextCalls = 100;
inline constexpr int kScalingTexts = 16;

} // namespace lab
