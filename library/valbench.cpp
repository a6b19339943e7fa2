// The public API: each function builds the run-time's own argument (a text block on a
// TempStack, or a DynString) around the caller's bytes and calls the routine.
#include "valbench/valbench.h"

#include <vector>

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "runtime/num_to_text.h"
#include "runtime/text.h"
#include "runtime/val.h"
#include "runtime/x87.h"

namespace valbench {

static_assert(report_digits == kReportDigits);

namespace {

// The standing control word for the length of one call, the caller's word again after it.
// Loading a control word stalls the unit, so neither load happens when the caller's word already
// means the same: rounding, precision and the exception masks (the infinity bit does nothing on
// any x87 since the 387, and most programs start with 0x037F).
class StandingControlWord {
  public:
    StandingControlWord() : saved_(x87::ReadControlWord()) {
        if (!Same()) x87::LoadStandingControlWord();
    }
    ~StandingControlWord() {
        if (!Same()) x87::LoadControlWord(saved_);
    }
    StandingControlWord(const StandingControlWord&) = delete;
    StandingControlWord& operator=(const StandingControlWord&) = delete;

  private:
    static constexpr std::uint16_t kMeaningfulBits = 0x0F3F;
    bool Same() const {
        return (saved_ & kMeaningfulBits) == (x87::kStandingControlWord & kMeaningfulBits);
    }
    std::uint16_t saved_;
};

// The caller's bytes in the run-time's block layout: on the stack for short texts, which is
// every number anyone writes, in the heap for longer ones.
class BorrowedText {
  public:
    explicit BorrowedText(std::string_view bytes) {
        std::uint32_t* words = small_;
        if (TextBlockWords(bytes.size()) > kSmallWords) {
            large_.resize(TextBlockWords(bytes.size()));
            words = large_.data();
        }
        const char* text = LayOutTextBlock(words, bytes);
        variable_.word = bytes.empty() ? 0 : reinterpret_cast<HandleWord>(text);
    }
    const DynString& variable() const { return variable_; }

  private:
    static constexpr std::size_t kSmallWords = 64;
    std::uint32_t small_[kSmallWords];
    std::vector<std::uint32_t> large_;
    DynString variable_;
};

} // namespace

long double val(std::string_view text) {
    const StandingControlWord standing;
    const BorrowedText t(text);
    TempStack stack{};
    PushBorrowed(stack, t.variable());
    return VAL(stack);
}

std::int32_t vall(std::string_view text) {
    const StandingControlWord standing;
    return VALL(BorrowedText(text).variable());
}

float valf(std::string_view text) {
    const StandingControlWord standing;
    return VALF(BorrowedText(text).variable());
}

std::int64_t val64(std::string_view text) {
    const StandingControlWord standing;
    return VAL64(BorrowedText(text).variable());
}

std::int32_t vorn(const char* text) {
    return Vorn(text);
}

// Gives back whatever the stack still holds when the call leaves, also by an exception from
// std::string.
struct ReleasedOnExit {
    TempStack& stack;
    ~ReleasedOnExit() { AbandonStatement(stack); }
};

std::string num_to_text(long double value, int digits, bool keep_blank) {
    const StandingControlWord standing;
    TempStack stack{};
    const ReleasedOnExit release{stack};
    NumToText(stack, value, digits, keep_blank ? kKeepBlank : 0);
    return std::string(TextBytes(TopWord(stack))); // empty when no storage could be had
}

extended_bits to_bits(long double value) {
    const x87::Bits bits = x87::ToBits(value);
    return extended_bits{bits.signExponent, bits.significand};
}

long double from_bits(extended_bits bits) {
    return x87::FromBits(bits.sign_exponent, bits.significand);
}

const char* version() {
    return VALBENCH_VERSION_STRING;
}

} // namespace valbench
