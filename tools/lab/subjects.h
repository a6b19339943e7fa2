// What the lab measures: our conversions and the peers a user would pick instead, each with the
// result it must give on an input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corpus.h"
#include "runtime/text.h"

enum class SubjectId {
    kVal,
    kValInt32,
    kVall,
    kValf,
    kVal64,
    kVorn,
    kFromCharsInt32,
    kStrtol,
    kFromCharsDouble,
    kStrtod,
    kStrtold,
    kFastFloat,
    kNumToText,
    kSnprintf,
    kToChars,
};

struct Subject {
    SubjectId id;
    const char* name;
    bool formats; // takes a number and writes text, instead of reading text
};

const std::vector<Subject>& AllSubjects();
const Subject* FindSubject(std::string_view name);

// One input, held the ways the subjects read it: a DynString in the run-time's layout, and a
// zero-terminated text with its length.
struct LabText {
    DynString text;
    const char* begin;
    const char* end;
};

// The texts of a list of inputs. Owns their storage; the texts stay valid while it lives.
class LabTexts {
  public:
    explicit LabTexts(const std::vector<Input>& inputs);
    const std::vector<LabText>& texts() const { return texts_; }

  private:
    std::vector<std::vector<std::uint32_t>> storage_;
    std::vector<LabText> texts_;
};

// Whether the subject reads this kind of input with a result the lab can check.
bool Applies(SubjectId id, const Input& input);

// Runs the subject once on the input (a parsing subject) and compares its result with what it
// must give. On a mismatch, `why` says what it gave and what was due.
bool CheckInput(SubjectId id, const Input& input, const LabText& text, std::string& why);

// Runs a formatting subject once on a whole number and compares the text it writes.
bool CheckNumber(SubjectId id, long double number, std::string& why);

// The calls the timed blocks make: every one a real call that the optimizer cannot merge.
long double CallVal(const LabText& t);
std::int32_t CallValInt32(const LabText& t);
std::int32_t CallFromCharsInt32(const LabText& t);
long CallStrtol(const LabText& t);
double CallFromCharsDouble(const LabText& t);
double CallStrtod(const LabText& t);
long double CallStrtold(const LabText& t);
double CallFastFloat(const LabText& t);
// The formatting subjects write into `buffer` (32 bytes) or, for NumToText, make and release
// its DynString.
std::int32_t CallNumToText(long double number);
std::int32_t CallSnprintf(long double number, char* buffer);
std::int32_t CallToChars(long double number, char* buffer);

// A test hook: makes one subject give a wrong result, to show the check catches it; nullopt
// mends it again.
void BreakSubjectForTest(std::optional<SubjectId> id);
