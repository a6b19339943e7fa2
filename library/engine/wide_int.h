// 64 x 64 -> 128-bit products and bit counts, in plain C++ that the 32-bit build compiles too
// (there the product is four 32-bit multiplications; a compiler with a 128-bit type uses it).
#pragma once

#include <cstdint>

namespace valbench::engine {

struct U128 {
    std::uint64_t high;
    std::uint64_t low;
};

inline U128 Multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return U128{static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    const std::uint64_t ll = aLow * bLow, lh = aLow * bHigh, hl = aHigh * bLow, hh = aHigh * bHigh;
    // The middle column: three 32-bit numbers, no carry lost.
    const std::uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    return U128{hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xFFFFFFFFu)};
#endif
}

// The count of zero bits above the highest set bit; x must not be 0.
inline int LeadingZeros(std::uint64_t x) {
    return __builtin_clzll(x);
}

// The count of zero bits below the lowest set bit; x must not be 0.
inline int TrailingZeros(std::uint64_t x) {
    return __builtin_ctzll(x);
}

} // namespace valbench::engine
