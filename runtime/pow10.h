// Powers of ten on the 80-bit format, shared by the conversion and the formatting.
#pragma once

#include <cstdint>

#include "large_pow10_table.h"

// 10^0 .. 10^7, exact. Entry 1, 10, is also the divisor of the formatting's digit step.
inline constexpr std::int32_t SmallPow10[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// LargePow10 (from large_pow10_table.h): entry k is the 80-bit value nearest to 10^(8*2^k),
// 10^8, 10^16, ... 10^4096. The first two are exact.

// x * 10^n under the standing control word, |n| <= 12287, rounded step by step:
//   1. one step by 10^4096 when |n| > 4096;
//   2. P = SmallPow10[|n| mod 8], times LargePow10[k] for every set bit k of |n| div 8, lowest
//      first, each product rounded;
//   3. x * P for n > 0, x / P for n < 0, rounded once.
// The result is the nearest value to x * 10^n only while every step is exact (|n| <= 27).
long double ScaleByPow10(long double x, std::int32_t n);
