// The lab's inputs: texts with what they stand for, so every subject's result can be checked
// before it is timed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lab {

// A text's kind says which subjects read it and what each must give. A text of no kind is
// refused (--text, and a corpus file's line, by its number): the lab could check no answer to it.
enum class InputKind {
    kInteger, // an optional sign and decimal digits, within the signed 32-bit range
    kDecimal, // a decimal number with a point or an exponent (or an integer beyond that range)
    kRadix,   // "&H", "&O", "&B" and digits, below 2^kRadixBits, read by VAL only
    kOther,   // nothing the lab can check
};
// Beyond 15 bits VAL's radix forms take their sign from the suffix rules: not checked.
inline constexpr int kRadixBits = 15;
// What a kind is, for --help and the messages that refuse a text.
std::string KindsHelp();

struct Input {
    std::string text;
    InputKind kind;
    std::int64_t integer; // kInteger and kRadix: the exact value
    // kInteger, kDecimal, kRadix: the value rounded once to long double, with its sign (-0 for
    // "-0"); an infinity beyond the largest, zero below half the least. `exact`: no rounding.
    long double value;
    bool exact;
    // The same rounded once to double.
    double valueDouble = 0;
    bool exactDouble = false;
    // The value of the first 18 significant digits, which is what VAL reads (it truncates the
    // rest), rounded once to long double.
    long double value18 = 0;
    bool exact18 = false;
};

// What the lab makes of a text given by the user (--text, --corpus): its kind and its values,
// from exact arithmetic. Blanks (spaces, tabs) around it are kept in the text, which is what
// each subject reads, and its kind and values are those of what lies between them: a subject
// that does not skip them gives a wrong answer, and its check says so.
Input ClassifyText(const std::string& text);
// The kind alone, from the same grammar without the arithmetic: cheap enough for every line of
// a large file.
InputKind KindOfText(std::string_view text);

// The text as a label: printable ASCII and well-formed UTF-8 as they are, a backslash doubled,
// every other byte as \xNN. What comes out is always valid UTF-8 and one line.
std::string ShownText(std::string_view bytes);
// A label from outside (a path, a cell's name read back from a saved run) for a terminal: as it
// stands when it is printable ASCII (a Windows path keeps its backslashes single), otherwise as
// ShownText shows it, so that no byte of it can move the cursor or change the terminal.
std::string ShownLabel(std::string_view bytes);
// The same for a name: at most the first kShownBytes bytes, then "... (N bytes)".
inline constexpr std::size_t kShownBytes = 16;
std::string ShownName(std::string_view bytes);

// The built-in deterministic corpora, kCorpusTexts texts each: more than a branch predictor
// can learn when they are walked in a new order each trial. Each is shuffled once after it is
// made, so that no text's kind follows from its place (a walk keeps any period of the place).
inline constexpr int kCorpusTexts = 16384;
std::vector<Input> IntsCorpus();
std::vector<Input> DecimalsCorpus();
std::vector<Input> RadixCorpus();
std::vector<Input> CoordinatesCorpus();
std::vector<Input> MoneyCorpus();

// What the writing subjects write beside a corpus.
enum class CorpusNumbers { kWhole, kMixed };

// The table of built-in corpora (corpora.def holds its rows).
struct BuiltInCorpus {
    const char* name;
    const char* holds; // what its texts are, for --help and the man page
    std::vector<Input> (*make)();
    CorpusNumbers numbers;
};
inline constexpr BuiltInCorpus kCorpora[] = {
#define VALBENCH_LAB_CORPUS(name, holds, make, numbers)                                            \
    {#name, holds, make, CorpusNumbers::numbers},
#include "corpora.def"
#undef VALBENCH_LAB_CORPUS
};

// A built-in corpus by name, or null.
const BuiltInCorpus* FindCorpus(std::string_view name);
// Their names, "ints, decimals, ...", for the messages.
std::string CorpusNames();

// Whole numbers of the report's kind (the ints corpus's values), for the formatting subjects.
std::vector<long double> WholeNumbers();
// Whole numbers and decimals of up to 15 significant digits, for the formatting subjects.
std::vector<long double> MixedNumbers();

// Inputs of one length, for the cost against length: `count` integers of `digits` digits (1 to
// 18), or decimals of `digits` significant digits (1 to 40) with exponents.
std::vector<Input> IntegersOfLength(int digits, int count);
std::vector<Input> DecimalsOfLength(int digits, int count);

} // namespace lab
