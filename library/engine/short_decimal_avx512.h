// The short decimals read with AVX-512: see short_decimal_avx512.cpp. x86-64 builds only.
#pragma once

#include <cstddef>

#include "decimal_scan.h"

namespace valbench::engine {

// VAL's reading of the `count` <= 16 bytes at `text`, whose first byte is no blank and no "&";
// kLeftToVal for exponents of five digits or more and powers beyond the exact ones. Only for a
// processor with AVX-512 F, BW, VL and VBMI2.
Decimal ShortDecimalAvx512(const unsigned char* text, std::size_t count);

} // namespace valbench::engine
