// The lab's inputs: texts with what they stand for, so every subject's result can be checked
// before it is timed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lab {

enum class InputKind {
    kInteger, // optional "-", decimal digits, within the signed 32-bit range
    kDecimal, // a decimal number with a point or an exponent (or a too-long integer)
    kRadix,   // "&H", "&O", "&B" and digits, read by VAL only
    kOther,   // nothing the lab can check
};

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
// from exact arithmetic.
Input ClassifyText(const std::string& text);

// The text as a label: printable ASCII and well-formed UTF-8 as they are, a backslash doubled,
// every other byte as \xNN. What comes out is always valid UTF-8 and one line.
std::string ShownText(std::string_view bytes);
// The same for a name: at most the first kShownBytes bytes, then "... (N bytes)".
inline constexpr std::size_t kShownBytes = 16;
std::string ShownName(std::string_view bytes);

// The built-in deterministic corpora, kCorpusTexts texts each: more than a branch predictor
// can learn when they are walked in a new order each trial. Each is shuffled once after it is
// made, so that no text's kind follows from its place (a walk keeps any period of the place).
inline constexpr int kCorpusTexts = 16384;
std::vector<Input> IntsCorpus();        // integers of 1 to 10 digits, some negative
std::vector<Input> DecimalsCorpus();    // fractions and exponents, values exact in binary
std::vector<Input> RadixCorpus();       // &H, &O, &B forms within 16 bits
std::vector<Input> CoordinatesCorpus(); // latitudes and longitudes, shortest-form doubles
std::vector<Input> MoneyCorpus();       // amounts with two decimals

// A corpus by name ("ints", "decimals", "radix", "coordinates", "money"), or none.
std::optional<std::vector<Input>> CorpusByName(const std::string& name);

// Whole numbers of the report's kind, for the formatting subjects.
std::vector<long double> WholeNumbers();
// Whole numbers and decimals of up to 15 significant digits, for the formatting subjects.
std::vector<long double> MixedNumbers();

// Inputs of one length, for the cost against length: `count` integers of `digits` digits (1 to
// 18), or decimals of `digits` significant digits (1 to 40) with exponents.
std::vector<Input> IntegersOfLength(int digits, int count);
std::vector<Input> DecimalsOfLength(int digits, int count);

} // namespace lab
