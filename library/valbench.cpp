// The public API: each function reads the caller's bytes where they are, with the library's
// engine where it gives the run-time's bits without the x87 unit, otherwise with the run-time's
// own scans under the run-time's x87 setting, and gives the caller its x87 state back.
#include "valbench/valbench.h"

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "library/engine/engine.h"
#include "library/engine/float_digits.h"
#include "runtime/num_to_text.h"
#include "runtime/val.h"
#include "runtime/x87.h"

namespace valbench {

static_assert(report_digits == kReportDigits);

// The engine reads most decimal texts in integer arithmetic, touching no x87 state: no setting
// to make, no flag raised to clear. Only the texts it leaves go to VAL under the guard. The
// short whole numbers come first, as VAL reads them: one exact load, which raises nothing.
long double val(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    long double whole;
    if (ShortWholeNumber(bytes, text.size(), whole)) return whole;
    const engine::Reading reading = engine::Read(text.data(), text.size());
    if (reading.signExponent != engine::kLeftToVal) return engine::ToLongDouble(reading);
    const x87::CallerState state;
    return ValOfBytes(text.data(), text.size());
}

// One guard for the column, made at the first text the engine leaves to VAL, if any.
void val_many(const std::string_view* texts, std::size_t count, long double* values) {
    std::size_t i = 0;
    for (; i < count; ++i) {
        const engine::Reading reading = engine::Read(texts[i].data(), texts[i].size());
        if (reading.signExponent == engine::kLeftToVal) break;
        values[i] = engine::ToLongDouble(reading);
    }
    if (i == count) return;
    const x87::CallerState state;
    for (; i < count; ++i) {
        const std::string_view text = texts[i];
        const engine::Reading reading = engine::Read(text.data(), text.size());
        values[i] = reading.signExponent != engine::kLeftToVal
                        ? engine::ToLongDouble(reading)
                        : ValOfBytes(text.data(), text.size());
    }
}

std::int32_t vall(std::string_view text) {
    // Integer arithmetic only: nothing of the x87 state is read or changed.
    return VallOfBytes(text.data(), text.size());
}

float valf(std::string_view text) {
    const x87::CallerState state;
    return ValfOfBytes(text.data(), text.size());
}

std::int64_t val64(std::string_view text) {
    const x87::CallerState state;
    return Val64OfBytes(text.data(), text.size());
}

std::int32_t vorn(const char* text) {
    return Vorn(text);
}

// Whole numbers, and the values whose scaling power is exact (about 10^-10 to 10^44), are
// written in integer arithmetic, with no x87 state touched. Every other value takes
// FloatToDigits's x87 steps under the guard; they raise the inexact flag for most values, and the
// guard clears it: with FNCLEX when the caller's flags were clear (the least a clearing costs,
// about 160 ticks on the processors measured), by reloading the environment when the caller had
// flags of its own pending.
std::string num_to_text(long double value, int digits, bool keep_blank) {
    char buffer[kNumTextRoom];
    const std::uint32_t options = keep_blank ? kKeepBlank : 0;
    std::string_view text = WholeNumberChars(value, digits, options, buffer);
    if (text.empty()) {
        const std::int32_t n = ClampDigits(digits);
        DigitRecord record;
        if (engine::ExactFloatToDigits(value, n, record)) {
            text = DigitsChars(record, n, options, buffer);
        } else {
            const x87::CallerState state;
            text = NumToChars(value, digits, options, buffer);
        }
    }
    return std::string(text);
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
