// The calls the lab times: our conversions and the peers a user would pick instead. Each is one
// real call that the optimizer cannot merge or drop (VALBENCH_KEPT_CALL), or an inline wrapper
// around one of ours that already is.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "corpus.h"
#include "runtime/text.h"
#include "runtime/val.h"
#include "runtime/x87.h"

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
    LabTexts(const LabTexts&) = delete;
    LabTexts& operator=(const LabTexts&) = delete;
    const std::vector<LabText>& texts() const { return texts_; }

  private:
    std::vector<std::vector<std::uint32_t>> storage_;
    std::vector<LabText> texts_;
};

// The text goes through one stack that lives as long as the lab, as the benchmark's texts go
// through BenchMain's: every call leaves it empty again.
inline TempStack gLabStack{};

// ---- reading text ----
// VAL is itself a call the optimizer keeps; the block pushes and calls as the benchmark's own
// loop does, with no wrapper call in between (the peers' calls have none either).
inline long double CallVal(const LabText& t) {
    PushBorrowed(gLabStack, t.text);
    return VAL(gLabStack);
}
inline std::int32_t CallValInt32(const LabText& t) {
    PushBorrowed(gLabStack, t.text);
    return x87::StoreRoundedInt32(VAL(gLabStack));
}
inline std::int32_t CallVall(const LabText& t) {
    return VALL(t.text);
}
inline float CallValf(const LabText& t) {
    return VALF(t.text);
}
inline std::int64_t CallVal64(const LabText& t) {
    return VAL64(t.text);
}
inline std::int32_t CallVorn(const LabText& t) {
    return Vorn(t.begin);
}
// A reader that answers "out of range" (from_chars beyond the type's range) or reads nothing
// gives this instead of a value; the check decides whether that was the right answer.
inline constexpr double kNoValue = __builtin_nan("");

std::int32_t CallFromCharsInt32(const LabText& t);
long CallStrtol(const LabText& t);
std::int32_t CallSpiritInt(const LabText& t);
double CallFromCharsDouble(const LabText& t);
double CallStrtod(const LabText& t);
long double CallStrtold(const LabText& t);
double CallFastFloat(const LabText& t);
double CallSpiritDouble(const LabText& t);
// Compiled peers: only where their Debian libraries are (the native build).
double CallDoubleConversion(const LabText& t);
double CallAbslFromChars(const LabText& t);

// ---- writing numbers: into `buffer` (64 bytes), or for NumToText a DynString made and freed ----
std::int32_t CallNumToText(long double number, char* buffer);
std::int32_t CallSnprintf(long double number, char* buffer);
std::int32_t CallToChars(long double number, char* buffer);
std::int32_t CallFmtLongDouble(long double number, char* buffer);
std::int32_t CallFmtDouble(long double number, char* buffer);
// What NumToText writes, for the check (the timed call keeps only its length).
std::string NumToTextOf(long double number);
