// ShortDecimal with AVX-512: see short_decimal_avx512.cpp. x86-64 builds only.
#pragma once

#include <cstddef>

#include "short_decimal.h"

namespace valbench::engine {

// VAL's reading of the `count` <= 16 bytes at `text`, whose first byte is no blank and no "&",
// as ShortDecimal gives it. Only for a processor with AVX-512 F, BW, VL and VBMI2.
Decimal ShortDecimalAvx512(const unsigned char* text, std::size_t count);

} // namespace valbench::engine
