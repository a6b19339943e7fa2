// M x 10^k rounded to the 80-bit format's 64-bit significand, to nearest with ties to even, in
// integer arithmetic alone: for 1 <= M < 2^64 and |k| <= 27 that is the value the x87 unit gives
// for M times or divided by the exact power 10^|k| under the standing control word, with no
// exception flag raised (no floating-point operation is made).
#pragma once

#include <cstdint>

#include "pow5_table.h"
#include "wide_int.h"

namespace valbench::engine {

inline constexpr int kExponentBias = 16383;

struct Extended {
    std::uint16_t signExponent;
    std::uint64_t significand;
};

// m >= 1, |k| <= kLargestPower.
inline Extended NearestExtended(std::uint64_t m, int k, bool negative) {
    const std::uint16_t sign = negative ? 0x8000 : 0;
    std::uint64_t significand;
    int exponent; // of the significand's top bit
    if (k >= 0) {
        // M x 5^k exactly in 128 bits (below 2^127), then times 2^k. The bits below the top 64
        // decide the rounding: above half up, exactly half to even.
        const U128 p = Multiply(m, kPowers5[k].value);
        if (p.high == 0) {
            const int shift = LeadingZeros(p.low);
            significand = p.low << shift;
            exponent = 63 - shift + k;
        } else {
            const int shift = LeadingZeros(p.high);
            significand = (p.high << shift) | ((p.low >> 1) >> (63 - shift));
            const std::uint64_t rest = p.low << shift; // the dropped bits, as a fraction of 2^64
            constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
            exponent = 127 - shift + k;
            // Whether to round up is data, not a pattern a predictor learns: an add, no branch.
            significand += (static_cast<std::uint64_t>(rest > kHalf) |
                            (static_cast<std::uint64_t>(rest == kHalf) & significand)) &
                           1;
            if (significand == 0) { // 2^64: one binade up
                significand = kHalf;
                ++exponent;
            }
        }
    } else {
        // M / 5^j / 2^j with j = -k. Both shifted to a set top bit, the quotient taken with 64
        // bits, q = floor(Mn 2^e / Dn) with e = 63 or 64 as Mn is at least Dn or not, and its
        // remainder. 5^j is odd and the quotient's scale a positive power of two, so the exact
        // quotient is never q + 1/2: above half rounds up, below down, and there is no tie.
        const Power5& d = kPowers5[-k];
        const int shift = LeadingZeros(m);
        const std::uint64_t mn = m << shift;
        // Which of the two is half the time each: shifts by it, no branch.
        const std::uint32_t atLeast = mn >= d.normalized ? 1 : 0;
        // The dividend (high, low) < (Dn, 0), so the quotient fits 64 bits.
        const std::uint64_t high = mn >> atLeast;
        const std::uint64_t low = (mn << 63) & (std::uint64_t{0} - atLeast);
        // Moller and Granlund's division of two words by one with the reciprocal: an estimate
        // from one product, then at most two corrections against the exact remainder.
        const U128 e = Multiply(d.reciprocal, high);
        std::uint64_t q0 = e.low + low;
        std::uint64_t q1 = e.high + high + (q0 < low ? 1 : 0);
        ++q1;
        std::uint64_t r = low - q1 * d.normalized;
        const std::uint64_t over = r > q0 ? ~std::uint64_t{0} : 0; // taken half the time
        q1 += over;
        r += d.normalized & over;
        if (r >= d.normalized) { // rare
            ++q1;
            r -= d.normalized;
        }
        significand = q1;
        // value = q 2^-e Mn/Dn-scale: 2^(bits(M) - bits(5^j) - j), bits(M) = 64 - shift.
        exponent = 63 - (64 - static_cast<int>(atLeast)) + (64 - shift) - d.bits + k;
        significand += r > (d.normalized >> 1) ? 1 : 0; // Dn is even: 2r > Dn
        if (significand == 0) {
            significand = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return Extended{static_cast<std::uint16_t>(sign | (exponent + kExponentBias)), significand};
}

} // namespace valbench::engine
