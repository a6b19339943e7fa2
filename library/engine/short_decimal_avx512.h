// The short decimals read with AVX-512: see short_decimal_avx512.cpp. x86-64 builds only.
#pragma once

#include <cstddef>

#include "decimal_scan.h"
#include "engine.h"

namespace valbench::engine {

// VAL's reading of the `count` <= 16 bytes at `text`, whose first byte is no blank and no "&";
// kLeftToVal for exponents of five digits or more and powers beyond the exact ones. Only for a
// processor with AVX-512 F, BW, VL and VBMI2, POPCNT, BMI1, BMI2 and LZCNT (engine.cpp).
Decimal ShortDecimalAvx512(const unsigned char* text, std::size_t count);

// val's value of the `count` bytes at `data` with AVX-512 where this reading takes them (1 to
// 16 bytes, the first no blank and no "&", an exponent of at most four digits, a power in the
// table), otherwise `longer`'s. Touches no x87 state but to build the value (engine.h's
// NonzeroValue).
long double ShortValueAvx512(const char* data, std::size_t count,
                             long double (*longer)(const char*, std::size_t));

} // namespace valbench::engine
