// The public API: each function reads the caller's bytes where they are with the run-time's own
// scans, under the run-time's x87 setting, and gives the caller its x87 state back.
#include "valbench/valbench.h"

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "runtime/num_to_text.h"
#include "runtime/val.h"
#include "runtime/x87.h"

namespace valbench {

static_assert(report_digits == kReportDigits);

// Reading the status word twice costs more than the whole conversion of a short whole number on
// some processors, so that path, which needs no setting and raises nothing, comes first.
long double val(std::string_view text) {
    long double whole;
    if (ShortWholeNumber(reinterpret_cast<const unsigned char*>(text.data()), text.size(), whole)) {
        return whole;
    }
    const x87::CallerState state;
    return ValOfBytes(text.data(), text.size());
}

void val_many(const std::string_view* texts, std::size_t count, long double* values) {
    const x87::CallerState state;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view text = texts[i];
        long double whole;
        values[i] = ShortWholeNumber(reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size(), whole)
                        ? whole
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

std::string num_to_text(long double value, int digits, bool keep_blank) {
    char buffer[kNumTextRoom];
    std::string_view text;
    {
        const x87::CallerState state;
        text = NumToChars(value, digits, keep_blank ? kKeepBlank : 0, buffer);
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
