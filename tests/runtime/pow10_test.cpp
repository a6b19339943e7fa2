// The power-of-ten constants, checked against exact integer arithmetic done here, independently
// of the generator: entry k must be the 80-bit value nearest to 10^(8*2^k).
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/pow10.h"
#include "tests/support/bits.h"

using namespace valbench;

namespace {

// A non-negative integer in base 2^32, least significant limb first.
struct Big {
    std::vector<std::uint32_t> limbs;
};

Big Times(Big a, std::uint32_t m) {
    std::uint64_t carry = 0;
    for (auto& limb : a.limbs) {
        std::uint64_t t = std::uint64_t{limb} * m + carry;
        limb = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry) a.limbs.push_back(static_cast<std::uint32_t>(carry));
    return a;
}

Big ShiftLeft(const Big& a, std::int32_t bits) {
    Big r;
    r.limbs.assign(static_cast<std::size_t>(bits / 32), 0);
    std::uint32_t carry = 0;
    const int s = bits % 32;
    for (std::uint32_t limb : a.limbs) {
        r.limbs.push_back(s ? (limb << s) | carry : limb);
        carry = s ? limb >> (32 - s) : 0;
    }
    if (carry) r.limbs.push_back(carry);
    return r;
}

// a + 1 or a - 1 (a > 0), carrying or borrowing through the limbs.
Big PlusOne(Big a) {
    for (auto& limb : a.limbs) {
        if (++limb != 0) return a;
    }
    a.limbs.push_back(1);
    return a;
}

Big MinusOne(Big a) {
    for (auto& limb : a.limbs) {
        if (limb-- != 0) break;
    }
    return a;
}

int Compare(Big a, Big b) {
    while (!a.limbs.empty() && a.limbs.back() == 0) a.limbs.pop_back();
    while (!b.limbs.empty() && b.limbs.back() == 0) b.limbs.pop_back();
    if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
    for (std::size_t i = a.limbs.size(); i-- > 0;) {
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    }
    return 0;
}

Big FromU64(std::uint64_t v) {
    return Big{{static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)}};
}

TEST(LargePow10, EachEntryIsTheNearest80BitValue) {
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE("10^" + std::to_string(8 << k));
        const x87::Bits bits = x87::ToBits(LargePow10[k]);

        // value = m * 2^s with s = exponent - 63. Nearest means, in units of 2^(s-1):
        // 2m - 1 < 2 * 10^n / 2^s < 2m + 1, ties going to the even m.
        const std::int32_t s = (bits.signExponent & 0x7FFF) - 16383 - 63;
        const std::uint64_t m = bits.significand;
        ASSERT_TRUE(m >> 63) << "normalised";
        Big power{{1}};
        for (int i = 0; i < (8 << k); ++i) power = Times(power, 10);
        // Compare 2 * 10^n * 2^-s with 2m - 1 and 2m + 1, both sides brought to integers.
        Big lhs = Times(power, 2);
        Big low = MinusOne(Times(FromU64(m), 2));
        Big high = PlusOne(Times(FromU64(m), 2));
        if (s >= 0) {
            low = ShiftLeft(low, s);
            high = ShiftLeft(high, s);
        } else {
            lhs = ShiftLeft(lhs, -s);
        }
        const int toLow = Compare(lhs, low), toHigh = Compare(lhs, high);
        EXPECT_TRUE(toLow > 0 || (toLow == 0 && m % 2 == 0));
        EXPECT_TRUE(toHigh < 0 || (toHigh == 0 && m % 2 == 0));
    }
}

TEST(SmallPow10, IsExact) {
    std::int32_t p = 1;
    for (int i = 0; i < 8; ++i, p *= 10) EXPECT_EQ(SmallPow10[i], p);
}

TEST(ScaleByPow10, ExactForSmallPowersAndStepwiseBeyond) {
    struct Case {
        long double x;
        std::int32_t n;
        x87::Bits expected;
    };
    const Case cases[] = {
        {1.0L, 0, {0x3FFF, 0x8000000000000000}},
        {1.0L, 27, x87::ToBits(1e27L)},   // exact
        {1.0L, -27, x87::ToBits(1e-27L)}, // one correctly rounded division
        {3.0L, 7, {0x4017, 0xE4E1C00000000000}},
        // 10^33 = 10 * 10^32 (rounded): one unit above the nearest value of 10^33.
        {1.0L, 33, {0x406C, 0xC5371912364CE306}},
        {1.0L, 4096, x87::ToBits(LargePow10[9])},
        // Beyond 4096: one step by 10^4096 first, then the rest.
        {1.0L, 4097, x87::ToBits(LargePow10[9] * 10.0L)},
        {1.0L, -4097, x87::ToBits(1.0L / LargePow10[9] / 10.0L)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("x * 10^" + std::to_string(c.n));
        EXPECT_EQ(x87::ToBits(ScaleByPow10(c.x, c.n)), c.expected);
    }
    EXPECT_EQ(x87::ToBits(ScaleByPow10(1.0L, 4933)).signExponent, 0x7FFF) << "overflows";
}

TEST(ScaleByPow10, TheWholePowersUpTo27AreWhatTheStepsForm) {
    // Where the table of exact powers stands in for the steps (|n| <= 27, and one past it), the
    // bits must be those of the steps: SmallPow10, then LargePow10 by the set bits, rounded
    // each time, then one multiplication or division.
    auto stepwise = [](std::uint32_t a) {
        long double p = SmallPow10[a % 8];
        for (std::uint32_t bits = a / 8, k = 0; bits != 0; ++k, bits >>= 1) {
            if (bits & 1) p = p * LargePow10[k];
        }
        return p;
    };
    for (std::uint32_t a = 0; a <= 27; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(x87::ToBits(kExactPow10[a]), x87::ToBits(stepwise(a)));
    }
    const long double xs[] = {1.0L,
                              3.0L,
                              0.1L,
                              123456789012345678.0L,
                              1.0L / 3.0L,
                              x87::FromBits(0x0001, 0x8000000000000000),  // smallest normal
                              x87::FromBits(0x7FFE, 0xFFFFFFFFFFFFFFFF),  // largest finite
                              x87::FromBits(0x0000, 0x0000000000000001)}; // a denormal
    for (const long double x : xs) {
        for (std::int32_t n = -28; n <= 28; ++n) {
            SCOPED_TRACE(PatternText(x87::ToBits(x)) + " * 10^" + std::to_string(n));
            const std::uint32_t a = static_cast<std::uint32_t>(n < 0 ? -n : n);
            const long double expected = n > 0 ? x * stepwise(a) : n < 0 ? x / stepwise(a) : x;
            EXPECT_EQ(x87::ToBits(ScaleByPow10(x, n)), x87::ToBits(expected));
        }
    }
}

} // namespace
