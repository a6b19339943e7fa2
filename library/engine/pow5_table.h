// The powers 5^0 .. 5^27 (every one below 2^63) and, for dividing by them, each shifted up until
// its top bit is set with the reciprocal that turns a 128-by-64-bit division into two
// multiplications (Moller and Granlund, "Improved division by invariant integers", 2011).
// Computed here by exact integer arithmetic when the library is compiled.
#pragma once

#include <array>
#include <cstdint>

namespace valbench::engine {

inline constexpr int kLargestPower = 27; // 5^27 < 2^63 < 5^28: 10^27 is exact in 64 bits

struct Power5 {
    std::uint64_t value;      // 5^j
    std::uint64_t normalized; // 5^j << shift, top bit set
    std::uint64_t reciprocal; // floor((2^128 - 1) / normalized) - 2^64
    int bits;                 // the bit length of 5^j: 64 - shift
};

namespace detail {

// floor((2^128 - 1) / d) - 2^64 for d with its top bit set: the quotient of (2^64 - 1 - d, 2^64
// - 1) by d, one bit at a time. Compile-time only.
consteval std::uint64_t Reciprocal(std::uint64_t d) {
    std::uint64_t high = ~d, low = ~std::uint64_t{0}; // the dividend; high < d
    std::uint64_t quotient = 0;
    for (int i = 0; i < 64; ++i) {
        const bool carry = (high >> 63) != 0;
        high = (high << 1) | (low >> 63);
        low <<= 1;
        quotient <<= 1;
        if (carry || high >= d) {
            high -= d;
            quotient |= 1;
        }
    }
    return quotient;
}

consteval std::array<Power5, kLargestPower + 1> Powers() {
    std::array<Power5, kLargestPower + 1> table{};
    std::uint64_t value = 1;
    for (int j = 0; j <= kLargestPower; ++j) {
        int bits = 0;
        while (bits < 64 && (value >> bits) != 0) ++bits;
        const std::uint64_t normalized = value << (64 - bits);
        table[static_cast<std::size_t>(j)] =
            Power5{value, normalized, Reciprocal(normalized), bits};
        value *= 5;
    }
    return table;
}

} // namespace detail

inline constexpr std::array<Power5, kLargestPower + 1> kPowers5 = detail::Powers();

static_assert(kPowers5[27].value == 7450580596923828125u);
static_assert(kPowers5[1].normalized == 0xA000000000000000u);
// 2^128 / (5 * 2^61) = 2^67 / 5 = 0x1'9999999999999999.9...: less 2^64 and floored.
static_assert(kPowers5[1].reciprocal == 0x9999999999999999u);

} // namespace valbench::engine
