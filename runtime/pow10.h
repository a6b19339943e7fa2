// Powers of ten on the 80-bit format, shared by the conversion and the formatting.
#pragma once

#include <cstdint>

#include "large_pow10_table.h"

namespace valbench {

// 10^0 .. 10^7, exact: the first factor of ScaleByPow10Steps.
inline constexpr std::int32_t SmallPow10[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// 10^0 .. 10^27: every power of ten the 64-bit significand holds exactly (5^27 < 2^64 <
// 5^28). Forming them step by step from the two tables above is exact too, so for |n| <= 27
// ScaleByPow10 takes its power from here: the same bits, without the multiplications.
inline constexpr long double kExactPow10[28] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L,
};
inline constexpr std::int32_t kLargestExactPower = 27;

// 10^0 .. 10^22 as doubles: the powers of ten a double holds exactly (5^22 < 2^53 < 5^23), so
// each is the same value as kExactPow10's entry. An x87 multiply or divide takes a double straight
// from memory, where an 80-bit operand must be loaded first.
inline constexpr double kExactPow10Double[23] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
inline constexpr std::int32_t kLargestDoublePower = 22;

consteval bool DoublePowersAreTheExactOnes() {
    for (int i = 0; i <= kLargestDoublePower; ++i) {
        if (static_cast<long double>(kExactPow10Double[i]) != kExactPow10[i]) return false;
    }
    return true;
}
static_assert(DoublePowersAreTheExactOnes());

// LargePow10 (from large_pow10_table.h): entry k is the 80-bit value nearest to 10^(8*2^k),
// 10^8, 10^16, ... 10^4096. The first two are exact.

// x * 10^n under the standing control word, |n| <= 12287, rounded step by step:
//   1. one step by 10^4096 when |n| > 4096;
//   2. P = SmallPow10[|n| mod 8], times LargePow10[k] for every set bit k of |n| div 8, lowest
//      first, each product rounded;
//   3. x * P for n > 0, x / P for n < 0, rounded once.
// The result is the nearest value to x * 10^n only while every step is exact (|n| <= 27).
//
// Inline for those powers, where P comes whole from a table with the same bits the steps give
// (kExactPow10Double up to 10^22, kExactPow10 beyond); the steps themselves are
// ScaleByPow10Steps.
long double ScaleByPow10Steps(long double x, std::int32_t n);

inline long double ScaleByPow10(long double x, std::int32_t n) {
    const std::uint32_t a =
        n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    if (a <= static_cast<std::uint32_t>(kLargestDoublePower)) {
        return n < 0 ? x / kExactPow10Double[a] : x * kExactPow10Double[a];
    }
    if (a > static_cast<std::uint32_t>(kLargestExactPower)) return ScaleByPow10Steps(x, n);
    return n < 0 ? x / kExactPow10[a] : x * kExactPow10[a];
}

} // namespace valbench
