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

// M / 5^j / 2^j for j = -k, 1 <= j <= kLargestPower, by division: both shifted to a set top bit,
// the quotient taken with 64 bits, q = floor(Mn 2^e / Dn) with e = 63 or 64 as Mn is at least
// Dn or not, and its remainder. 5^j is odd and the quotient's scale a positive power of two, so
// the exact quotient is never q + 1/2: above half rounds up, below down, and there is no tie.
// Exact, and slower than the product below (NearestByProduct), which it serves where that cannot
// decide.
[[gnu::noinline]] inline Extended DivideByPower5(std::uint64_t m, int k, bool negative) {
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
    std::uint64_t significand = q1;
    // value = q 2^-e Mn/Dn-scale: 2^(bits(M) - bits(5^j) - j), bits(M) = 64 - shift.
    int exponent = 63 - (64 - static_cast<int>(atLeast)) + (64 - shift) - d.bits + k;
    significand += r > (d.normalized >> 1) ? 1 : 0; // Dn is even: 2r > Dn
    if (significand == 0) {
        significand = std::uint64_t{1} << 63;
        ++exponent;
    }
    const std::uint16_t sign = negative ? 0x8000 : 0;
    return Extended{static_cast<std::uint16_t>(sign | (exponent + kExponentBias)), significand};
}

// The bits below the significand, as a part of 2^64, at which the product below cannot tell
// the rounding: from kAmbiguousFrom to just under one half.
inline constexpr std::uint64_t kAmbiguousFrom = (std::uint64_t{1} << 63) - 4;

// M x 10^k for k < 0, as a product: Mn = M shifted to a set top bit, times R = 2^(127 + bits) /
// 5^j to 128 bits (j = -k, bits the bit length of 5^j; R is short of it by less than 1). P = Mn R
// lies between 2^190 and 2^192; its top 128 bits, from two products, are short of the exact
// Mn 2^(127 + bits) / 5^j by less than 2 units of their last place (the low product's low word,
// and Mn times R's shortfall). The significand is the 64 bits from P's top bit down; the next 64
// decide the rounding. There is no tie (DivideByPower5), and the shortfall can only lift those
// bits: at half or above they round up, below kAmbiguousFrom down, and in between (within 4
// units of half: the shortfall doubled when P's top bit is bit 190) the product cannot say and
// false is returned. That needs |2 (Mn 2^s mod 5^j) - 5^j| <= 3 for the shift s, so a fraction
// within 2^-62 of one half: never for j < 27, where 5^j < 2^62, and for j = 27 never with
// M < 10^18, which is every M the scans give (the tests hold both ends).
inline bool NearestByProduct(std::uint64_t m, int k, bool negative, Extended& bits) {
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    const int j = -k;
    const InversePower5& r = kInversePowers5[j];
    const int shift = LeadingZeros(m);
    const std::uint64_t mn = m << shift;
    const U128 upper = Multiply(mn, r.high), lower = Multiply(mn, r.low);
    const std::uint64_t middle = upper.low + lower.high;
    const std::uint64_t high = upper.high + (middle < upper.low ? 1 : 0);
    // P's top bit is bit 191 or 190, half the time each: a shift by 0 or 1, where a choice
    // between two values would be compiled as a branch mispredicted on half of cold texts.
    const auto top = static_cast<unsigned>(high >> 63), down = top ^ 1;
    std::uint64_t significand = (high << down) | ((middle >> 63) & down);
    const std::uint64_t rest = middle << down;
    if (rest - kAmbiguousFrom < kHalf - kAmbiguousFrom) return false;
    int exponent = 63 + static_cast<int>(top) - kPowers5[j].bits - shift + k; // of the top bit
    significand += rest >> 63;
    if (significand == 0) { // 2^64: one binade up
        significand = kHalf;
        ++exponent;
    }
    const std::uint16_t sign = negative ? 0x8000 : 0;
    bits = Extended{static_cast<std::uint16_t>(sign | (exponent + kExponentBias)), significand};
    return true;
}

// m >= 1, |k| <= kLargestPower.
inline Extended NearestExtended(std::uint64_t m, int k, bool negative) {
    if (k < 0) {
        Extended bits;
        if (NearestByProduct(m, k, negative, bits)) [[likely]]
            return bits;
        return DivideByPower5(m, k, negative);
    }
    // Mn x 5^k exactly in 128 bits, Mn = M shifted to a set top bit and 5^k too, so that the
    // product's top bit is bit 127 or 126 for every M and k (a product of one word or of two
    // would be a branch on the text's length). The bits below the top 64 decide the rounding:
    // above half up, exactly half to even.
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    const int shift = LeadingZeros(m);
    const U128 p = Multiply(m << shift, kPowers5[k].value << (64 - kPowers5[k].bits));
    const auto top = static_cast<unsigned>(p.high >> 63), down = top ^ 1;
    std::uint64_t significand = (p.high << down) | ((p.low >> 63) & down);
    const std::uint64_t rest = p.low << down; // the dropped bits, as a fraction of 2^64
    int exponent = 62 + static_cast<int>(top) - shift + kPowers5[k].bits + k; // of the top bit
    // Whether to round up is data, not a pattern a predictor learns: an add, no branch.
    significand += (static_cast<std::uint64_t>(rest > kHalf) |
                    (static_cast<std::uint64_t>(rest == kHalf) & significand)) &
                   1;
    if (significand == 0) { // 2^64: one binade up
        significand = kHalf;
        ++exponent;
    }
    const std::uint16_t sign = negative ? 0x8000 : 0;
    return Extended{static_cast<std::uint16_t>(sign | (exponent + kExponentBias)), significand};
}

} // namespace valbench::engine
