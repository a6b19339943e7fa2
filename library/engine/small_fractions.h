// The values M / 10 and M / 100 for M < 100, as long doubles computed when the library is
// compiled: every fraction a text of at most three bytes can hold ("0.1", ".25", "-.5"), whose
// value the library loads from here whole.
//
// A long double that is loaded from memory is exact under every control word (the precision
// applies to arithmetic, not to loads) and raises no flag, and one read from a table costs no
// more than any load, where the same 80-bit image stored by the call itself would wait for its
// stores to reach the cache (no store is forwarded to an 80-bit load), and building it in the
// unit needs the caller's precision read first (engine.h, NonzeroValue).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace valbench::engine {

inline constexpr int kSmallFractionDigits = 2;  // M / 10^f for f = 1 .. 2
inline constexpr int kSmallFractionCount = 100; // and M < 100

namespace detail {

// The long double of the 80-bit pattern (sign and exponent, significand); the bytes past the
// ten a long double holds are zero.
constexpr long double FromPattern(std::uint16_t signExponent, std::uint64_t significand) {
    std::array<unsigned char, sizeof(long double)> bytes{};
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(significand >> (8 * i));
    bytes[8] = static_cast<unsigned char>(signExponent);
    bytes[9] = static_cast<unsigned char>(signExponent >> 8);
    return std::bit_cast<long double>(bytes);
}

// m / d for 1 <= m and 2 <= d < 2^62, rounded to a 64-bit significand, to nearest with ties to
// even, by long division one bit at a time: the integer part, then the bits after the point
// until the top bit of 64 is set; the remainder then decides the rounding. Compile-time only.
consteval long double Quotient(std::uint64_t m, std::uint64_t d) {
    std::uint64_t q = m / d, r = m % d;
    int exponent = 63; // of q's bit 63, once it is set
    while ((q >> 63) == 0) {
        r *= 2;
        q = q * 2 + (r >= d ? 1 : 0);
        r -= r >= d ? d : 0;
        --exponent;
    }
    if (2 * r > d || (2 * r == d && (q & 1) != 0)) {
        ++q;
        if (q == 0) { // 2^64: one binade up
            q = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return FromPattern(static_cast<std::uint16_t>(exponent + 16383), q);
}

consteval std::array<std::array<long double, kSmallFractionCount>, kSmallFractionDigits>
SmallFractions() {
    std::array<std::array<long double, kSmallFractionCount>, kSmallFractionDigits> table{};
    std::uint64_t power = 1;
    for (int f = 1; f <= kSmallFractionDigits; ++f) {
        power *= 10;
        for (int m = 1; m < kSmallFractionCount; ++m) {
            table[static_cast<std::size_t>(f - 1)][static_cast<std::size_t>(m)] =
                Quotient(static_cast<std::uint64_t>(m), power);
        }
    }
    return table;
}

} // namespace detail

// kSmallFractions[f - 1][m] is m / 10^f (0 for m = 0).
inline constexpr std::array<std::array<long double, kSmallFractionCount>, kSmallFractionDigits>
    kSmallFractions = detail::SmallFractions();

} // namespace valbench::engine
