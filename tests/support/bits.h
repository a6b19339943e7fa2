// Test values named by their exact 80-bit patterns, and patterns printed readably on failure.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "runtime/x87.h"

namespace valbench {

inline long double Ext(std::uint16_t signExponent, std::uint64_t significand) {
    return x87::FromBits(signExponent, significand);
}

// The double with the given bits, widened exactly.
inline long double WidenedDouble(std::uint64_t bits) {
    return static_cast<long double>(std::bit_cast<double>(bits));
}

inline std::string PatternText(x87::Bits bits) {
    char text[32];
    std::snprintf(text, sizeof text, "%04X %016llX", bits.signExponent,
                  static_cast<unsigned long long>(bits.significand));
    return text;
}

namespace x87 {
inline void PrintTo(const Bits& bits, std::ostream* os) {
    *os << PatternText(bits);
}
} // namespace x87

} // namespace valbench
