// The powers 5^0 .. 5^27 (every one below 2^63) and, for dividing by them, each shifted up until
// its top bit is set with the reciprocal that turns a 128-by-64-bit division into two
// multiplications (Moller and Granlund, "Improved division by invariant integers", 2011), and
// 2^n / 5^j to 128 bits for multiplying by 5^-j. Computed here by exact integer arithmetic when
// the library is compiled.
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

// floor(2^(127 + bits) / 5^j), bits the bit length of 5^j, for j = 1 .. kLargestPower: 5^-j
// with its top bit at 127, short of the exact value by less than one unit of its last place.
struct InversePower5 {
    std::uint64_t high;
    std::uint64_t low;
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

consteval std::array<InversePower5, kLargestPower + 1> InversePowers() {
    std::array<InversePower5, kLargestPower + 1> table{};
    std::uint64_t value = 1;
    for (int j = 1; j <= kLargestPower; ++j) {
        value *= 5;
        int bits = 0;
        while (bits < 64 && (value >> bits) != 0) ++bits;
        // The quotient's bits one at a time: the remainder stays below 5^j < 2^63.
        std::uint64_t remainder = 1, high = 0, low = 0;
        for (int i = 0; i < 127 + bits; ++i) {
            remainder <<= 1;
            const std::uint64_t bit = remainder >= value ? 1 : 0;
            if (bit != 0) remainder -= value;
            high = (high << 1) | (low >> 63);
            low = (low << 1) | bit;
        }
        table[static_cast<std::size_t>(j)] = InversePower5{high, low};
    }
    return table;
}

} // namespace detail

inline constexpr std::array<Power5, kLargestPower + 1> kPowers5 = detail::Powers();
inline constexpr std::array<InversePower5, kLargestPower + 1> kInversePowers5 =
    detail::InversePowers();

static_assert(kPowers5[27].value == 7450580596923828125u);
static_assert(kPowers5[1].normalized == 0xA000000000000000u);
// 2^128 / (5 * 2^61) = 2^67 / 5 = 0x1'9999999999999999.9...: less 2^64 and floored.
static_assert(kPowers5[1].reciprocal == 0x9999999999999999u);
// 2^130 / 5 = 0xCCCC...CC.C and 2^190 / 5^27, truncated.
static_assert(kInversePowers5[1].high == 0xCCCCCCCCCCCCCCCCu);
static_assert(kInversePowers5[1].low == 0xCCCCCCCCCCCCCCCCu);
static_assert(kInversePowers5[27].high == 0x9E74D1B791E07E48u);
static_assert(kInversePowers5[27].low == 0x775EA264CF55347Du);

} // namespace valbench::engine
