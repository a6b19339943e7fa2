// The decimal scan of VAL, eight bytes at a time: the same grammar, counts and truncation as the
// run-time's scan (blanks, one sign, digits with at most one point, an exponent after E, e, D or
// d that saturates at 9999, the rest of the text ignored), giving M (the first 18 significant
// digits) and k with the value M x 10^k, or saying that the text is one to leave to VAL.
//
// `Bytes` gives the eight bytes at a place in the text as one little-endian word, with zeros in
// place of the bytes past the text's end (a zero is no digit, point, sign or letter, so it ends
// every run as the end of the text does); it never reads outside the text. Each word costs a
// few operations whatever its bytes are; only runs and parts, not bytes, take branches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pow5_table.h"
#include "wide_int.h"

namespace valbench::engine {

inline constexpr std::int64_t kSignificantDigits = 18; // M holds at most 10^18 - 1
inline constexpr std::int64_t kExponentLimit = 9999;   // the exponent part saturates here

struct Decimal {
    enum Kind : std::uint8_t { kZero, kNumber, kLeftToVal };
    Kind kind;
    bool negative;
    std::int32_t k;  // kNumber: |k| <= kLargestPower
    std::uint64_t m; // kNumber: 1 <= m < 10^18
};

// M x 10^k with the sign in `result`: kNumber where the power is exact, otherwise kLeftToVal
// (VAL computes the others' powers in steps of its own).
template <class Int> // std::int32_t from the short scans, std::int64_t from the long one
inline Decimal ExactPower(Decimal result, std::uint64_t m, Int k) {
    if (k < -kLargestPower || k > kLargestPower) {
        result.kind = Decimal::kLeftToVal;
        return result;
    }
    result.kind = Decimal::kNumber;
    result.k = static_cast<std::int32_t>(k);
    result.m = m;
    return result;
}

inline constexpr std::uint64_t kZeroBytes = 0x3030303030303030ull;

// 0x80 in each byte that is no digit. A byte below "0" borrows into its top bit, one above "9"
// carries into it with 0x46 added. Such a byte may carry into or borrow from the bytes after
// it, but never from those before: the lowest flagged byte is the first that is no digit.
inline std::uint64_t NonDigits(std::uint64_t word) {
    return ((word + 0x4646464646464646ull) | (word - kZeroBytes)) & 0x8080808080808080ull;
}

// The count of digits the word begins with, 0 to 8.
inline int LeadingDigits(std::uint64_t word) {
    const std::uint64_t flags = NonDigits(word);
    return flags == 0 ? 8 : TrailingZeros(flags) >> 3;
}

// The value of the first n digits of the word, 1 <= n <= 8: they move to its top bytes, "0"
// fills the bytes below, and the eight are combined as pairs, quads and the whole.
inline std::uint32_t DigitsValue(std::uint64_t word, int n) {
    const int shift = 8 * (8 - n); // 0 .. 56
    std::uint64_t v =
        ((word << shift) | (kZeroBytes & ((std::uint64_t{1} << shift) - 1))) - kZeroBytes;
    v = v * 10 + (v >> 8); // pairs of digits in every other byte
    v = (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) +
         (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
        32; // the four pairs weighted by 10^6, 10^4, 10^2, 1
    return static_cast<std::uint32_t>(v);
}

inline constexpr std::uint32_t kPow10[9] = {1,      10,      100,      1000,     10000,
                                            100000, 1000000, 10000000, 100000000};

// The run of digits at p, p left after it: every digit counted in d, the significant ones
// appended to m while it has fewer than 18. d > 0 on entry means the run's zeros count too.
template <class Bytes>
[[gnu::always_inline]] inline void TakeDigits(const Bytes& bytes, const unsigned char*& p,
                                              std::uint64_t& m, std::int64_t& d) {
    for (;;) {
        const std::uint64_t word = bytes.Eight(p);
        const int n = LeadingDigits(word);
        if (n == 0) return;
        if (d + n <= kSignificantDigits) {
            m = m * kPow10[n] + DigitsValue(word, n);
        } else if (d < kSignificantDigits) { // the 18th digit is in this word: truncate there
            const int kept = static_cast<int>(kSignificantDigits - d);
            m = m * kPow10[kept] + DigitsValue(word, kept);
        }
        d += n;
        p += n;
        if (n < 8) return;
    }
}

// The run of "0" at p, p left after it: their count.
template <class Bytes>
[[gnu::always_inline]] inline std::int64_t SkipZeros(const Bytes& bytes, const unsigned char*& p) {
    const unsigned char* const start = p;
    for (;;) {
        const std::uint64_t others = bytes.Eight(p) ^ kZeroBytes; // 0 where a byte is "0"
        if (others != 0) {
            p += TrailingZeros(others) >> 3;
            return p - start;
        }
        p += 8;
    }
}

inline bool IsBlank(unsigned char ch) {
    constexpr std::uint64_t kBlanks = (1ull << ' ') | (1ull << '\t') | (1ull << '\n');
    return ch <= ' ' && ((kBlanks >> ch) & 1) != 0;
}

// VAL's decimal reading of [p, end), as M and k; kLeftToVal for a radix text and for every
// power that is not exact (|k| > kLargestPower), which VAL computes in steps of its own.
template <class Bytes>
[[gnu::always_inline]] inline Decimal ScanDecimal(const Bytes& bytes, const unsigned char* p,
                                                  const unsigned char* end) {
    while (p < end && IsBlank(*p)) ++p;
    Decimal result{Decimal::kZero, false, 0, 0};
    if (p < end) {
        if (*p == '&') {
            result.kind = Decimal::kLeftToVal;
            return result;
        }
        if (*p == '+' || *p == '-') result.negative = *p++ == '-';
    }

    // The mantissa: leading zeros, the whole digits, then perhaps a point and the fraction.
    // point: the value is 0.D1 D2 ... Dd x 10^point before the exponent part.
    SkipZeros(bytes, p);
    std::uint64_t m = 0;
    std::int64_t d = 0;
    TakeDigits(bytes, p, m, d);
    std::int64_t point = d;
    if (p < end && *p == '.') {
        ++p;
        if (d == 0) point = -SkipZeros(bytes, p); // leading zeros after the point
        TakeDigits(bytes, p, m, d);
    }
    // No significant digit: zero, whatever the exponent (and with no digit at all, the exponent
    // is not even looked at), with the sign.
    if (d == 0) return result;

    std::int64_t x = 0;
    if (p < end && ((*p | 0x20) == 'e' || (*p | 0x20) == 'd')) { // E, e, D or d
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        const std::uint64_t word = bytes.Eight(p);
        const int n = LeadingDigits(word);
        if (n == 8) { // eight exponent digits or more: rare, and VAL's own loop counts them
            result.kind = Decimal::kLeftToVal;
            return result;
        }
        if (n > 0) {
            const std::int64_t value = DigitsValue(word, n);
            x = value < kExponentLimit ? value : kExponentLimit;
        }
        if (negativeExponent) x = -x;
    }
    return ExactPower(result, m, point + x - (d < kSignificantDigits ? d : kSignificantDigits));
}

} // namespace valbench::engine
