// FloatToDigits's digit record in integer arithmetic, for the values whose scaling power is
// exact (|17 - D| <= 27, about 10^-10 to 10^44): the same steps on the same numbers, so the same
// record, with no x87 operation and so no flag raised.
//
// The run-time's steps: D from a 16-bit estimate of log10 2; y = x x 10^(17 - D) rounded once to
// the 64-bit significand (the power is exact); i = y rounded to an integer, ties to even; a tenth
// taken when i has 19 digits, one step back when it has 17. Here y is NearestExtended of the
// significand and the power, scaled by the exponent's power of two (exact), and its rounding to
// an integer is done on its bits.
#pragma once

#include <cstdint>
#include <cstring>

#include "nearest_extended.h"
#include "runtime/num_to_text.h"

namespace valbench::engine {

// i = y rounded to an integer, ties to even, for y = significand x 2^(exponent - 63) below 2^63.
inline std::int64_t NearestInteger(std::uint64_t significand, std::int32_t exponent) {
    if (exponent < -1) return 0; // below 1/2
    if (exponent == -1) {        // from 1/2 up to 1: exactly 1/2 is even 0
        return significand > (std::uint64_t{1} << 63) ? 1 : 0;
    }
    const std::int32_t shift = 63 - exponent; // 1 .. 63
    const std::uint64_t whole = significand >> shift;
    const std::uint64_t rest = significand << (64 - shift); // the fraction, as a part of 2^64
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    return static_cast<std::int64_t>(whole +
                                     (rest > kHalf || (rest == kHalf && (whole & 1) != 0) ? 1 : 0));
}

// i / 10 with the tenths rounding once, to nearest, ties to even: as the run-time takes a
// 19-digit integer to 18 digits. (For about a third of the values, no pattern a predictor
// learns: no branch.) (i + 4) / 10 rounds up from a last digit of 6; a 5 rounds up after an odd
// tenth, which is where i mod 20 is 15. Both come from i, so neither waits for the other.
inline std::uint64_t TenthTiesToEven(std::uint64_t i) {
    return (i + 4) / 10 + static_cast<std::uint64_t>(i % 20 == 15);
}

// FloatToDigits's 18-digit integer 10^17 <= i < 10^18 and decimal exponent d (the value is about
// i x 10^(d - 17)), before the rounding to N digits.
struct Scaled {
    std::uint64_t i;
    std::int32_t d;
    bool negative;
};

// The integer and exponent FloatToDigits reaches for `value`; false, and `s` unset, for zeros,
// denormals, infinities, NaNs, unnormals and every value whose power is not exact.
inline bool FloatToDigits18(long double value, Scaled& s) {
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, &value, 8);
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    const std::int32_t f = signExponent & 0x7FFF;
    if (f == 0 || f == 0x7FFF || (significand >> 63) == 0) return false;
    const std::int32_t e2 = f - kExponentBias;
    std::int32_t d = (e2 * 19728) >> 16; // as the run-time estimates it
    constexpr std::uint64_t kTenTo17 = 100000000000000000;
    constexpr std::uint64_t kTenTo18 = 1000000000000000000;
    for (int pass = 0; pass < 2; ++pass) { // a second pass only when D was one too high
        const std::int32_t power = 17 - d;
        if (power < -kLargestPower || power > kLargestPower) return false;
        const Extended y = NearestExtended(significand, power, false);
        const std::int32_t exponent = (y.signExponent & 0x7FFF) - kExponentBias + e2 - 63;
        if (exponent >= 63)
            return false; // y >= 2^63: D one too low, which the run-time's
                          // other branch handles (never for these powers)
        auto i = static_cast<std::uint64_t>(NearestInteger(y.significand, exponent));
        // 19 digits: the estimate was one too low.
        const std::uint64_t tenth = TenthTiesToEven(i);
        const bool nineteen = i >= kTenTo18;
        i = nineteen ? tenth : i;
        d += nineteen ? 1 : 0;
        if (i >= kTenTo17) {
            s = Scaled{i, d, (signExponent & 0x8000) != 0};
            return true;
        }
        --d;
    }
    return false;
}

// The record FloatToDigits(value, n) gives, n already clamped; false, and the record unset, where
// FloatToDigits18 gives false.
inline bool ExactFloatToDigits(long double value, std::int32_t n, DigitRecord& record) {
    Scaled s;
    if (!FloatToDigits18(value, s)) return false;
    record = RoundedDigits(s.negative, static_cast<std::int64_t>(s.i), s.d, n);
    return true;
}

} // namespace valbench::engine
