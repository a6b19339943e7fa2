// num_to_text's whole text in integer arithmetic, for the values whose scaling power is exact
// (about 10^-10 to 10^44) and digit counts up to 16: the bytes NumToText writes, with no x87
// operation, in few instructions and with few branches that depend on the value, so that a
// column of unlike numbers costs about what one number does.
//
// The steps are NumToText's on the numbers FloatToDigits reaches (its 18-digit integer i and
// decimal exponent d). From there:
// - rounding to N digits by digit N + 1 alone is done on the integer: q = i / 10^(18 - N), plus
//   one when that digit is above 5, or is 5 and q is odd; q = 10^N carries to 10^(N - 1) and one
//   more in the exponent;
// - q's N digits, left-aligned in 16 places, are made eight at a time in a word (four pairs, then
//   eight bytes, by multiplications that work on all the parts of the word at once), and K, the
//   count of digits left once the trailing zeros are dropped, is the place of the word's last
//   byte that is not zero;
// - the text is laid out by stores of whole words at offsets computed from E and K: each store may
//   write past its part, and the next one writes over that, so the lengths of the parts choose no
//   branch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "float_digits.h"

namespace valbench::engine {

// Room for NumberChars's writes: its word stores reach at most 2 + 16 + 16 = 34 bytes.
inline constexpr std::size_t kNumberRoom = 64;

namespace detail {

inline constexpr std::uint64_t kZeros = 0x3030303030303030u; // eight "0"

// "00" to "99": each pair's two characters as one 16-bit number, the first in the low byte.
consteval std::array<std::uint16_t, 100> Pairs() {
    std::array<std::uint16_t, 100> table{};
    for (std::uint32_t p = 0; p < 100; ++p) {
        table[p] = static_cast<std::uint16_t>(('0' + p / 10) | ('0' + p % 10) << 8);
    }
    return table;
}
inline constexpr std::array<std::uint16_t, 100> kPairs = Pairs();

// The eight digits of v < 10^8 as the characters of a word, the first in the low byte: four pairs
// from the table, each found by its own division from v rather than in one chain of them.
inline std::uint64_t EightDigits(std::uint32_t v) {
    const std::uint32_t high = v / 10000, low = v % 10000;
    return std::uint64_t{kPairs[high / 100]} | std::uint64_t{kPairs[high % 100]} << 16 |
           std::uint64_t{kPairs[low / 100]} << 32 | std::uint64_t{kPairs[low % 100]} << 48;
}

// a when `condition` holds, else b, by a mask the optimizer cannot see through and so cannot turn
// back into a branch: the conditions here follow the digits, no pattern a predictor learns, and
// a branch that is missed half the time costs more than computing both sides.
inline std::uint64_t Select(bool condition, std::uint64_t a, std::uint64_t b) {
    std::uint64_t mask = 0 - static_cast<std::uint64_t>(condition);
    asm("" : "+r"(mask));
    return b ^ ((a ^ b) & mask);
}

inline std::int32_t Select(bool condition, std::int32_t a, std::int32_t b) {
    std::uint32_t mask = 0 - static_cast<std::uint32_t>(condition);
    asm("" : "+r"(mask));
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b) ^
        ((static_cast<std::uint32_t>(a) ^ static_cast<std::uint32_t>(b)) & mask));
}

inline void StoreWord(char* at, std::uint64_t word) {
    std::memcpy(at, &word, 8);
}

// The bytes low .. high shifted down by `shift` bits (0 to 56): the word that starts that many
// bytes into `low`. (high << (64 - shift) is written without a shift by 64 when shift is 0.)
inline std::uint64_t WordFrom(std::uint64_t low, std::uint64_t high, std::int32_t shift) {
    return low >> shift | (high << 1) << (63 - shift);
}

// FloatToDigits's i and d for the values whose scaling power 17 - D lies in 0 .. 27 (below about
// 10^17): value x 10^power rounded to the 64-bit significand (m 5^power in 128 bits, the bits
// below the top 64 rounding it, ties to even), then to an integer (ties to even), then the tenth
// when it has 19 digits, as FloatToDigits18 does it, in fewer steps. False for every other value.
inline bool ScaledBelowTenTo17(std::uint64_t m, std::int32_t e2, bool negative, Scaled& s) {
    std::int32_t d = (e2 * 19728) >> 16; // as the run-time estimates it
    const std::int32_t power = 17 - d;
    if (power < 1 || power > kLargestPower) return false;
    const U128 p = Multiply(m, kPowers5[power].value); // p.high >= 2: m >= 2^63, 5^power >= 5
    const int shift = LeadingZeros(p.high);
    std::uint64_t y = p.high << shift | (p.low >> 1) >> (63 - shift);
    const std::uint64_t dropped = p.low << shift;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    y += static_cast<std::uint64_t>(dropped > kHalf) |
         (static_cast<std::uint64_t>(dropped == kHalf) & y);
    std::int32_t top = 64 - shift + e2 + power; // y = significand x 2^(top - 63)
    if (y == 0) {                               // rounded up to 2^64
        y = kHalf;
        ++top;
    }
    // y below 2^63, and with 17 or more digits: 1 to 7 bits after its point (else the general
    // steps, which never happens for these powers).
    if (top > 62 || top < 56) return false;
    const std::int32_t fraction = 63 - top;
    const std::uint64_t whole = y >> fraction;
    const std::uint64_t rest = y << (64 - fraction);
    std::uint64_t i = whole + (static_cast<std::uint64_t>(rest > kHalf) |
                               (static_cast<std::uint64_t>(rest == kHalf) & whole & 1));
    const std::uint64_t tenth = TenthTiesToEven(i);
    const bool nineteen = i >= kTenToThe[18];
    i = Select(nineteen, tenth, i);
    d += nineteen ? 1 : 0;
    if (i < kTenToThe[17]) return false;
    s = Scaled{i, d, negative};
    return true;
}

} // namespace detail

// The value rounded to N digits (1 .. 16) as NumToText rounds it: the N digits' characters in
// places 0 .. N - 1 of two words ("0" after them), K (the count left once trailing zeros are
// dropped), E and the sign.
struct Digits16 {
    std::uint64_t words[2];
    std::int32_t k;
    std::int32_t e;
    bool negative;
};

// False for a value FloatToDigits18 does not take and for N above 16. Raises no x87 flag.
inline bool RoundedDigits16(long double value, std::int32_t n, Digits16& r) {
    using detail::kZeros;
    constexpr std::int32_t kPlaces = 16;
    if (n > kPlaces) return false;
    std::uint64_t m;
    std::uint16_t signExponent;
    std::memcpy(&m, &value, 8);
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    const bool negative = (signExponent & 0x8000) != 0;
    const std::int32_t f = signExponent & 0x7FFF;
    Scaled s;
    if (f == 0 || f == 0x7FFF || (m >> 63) == 0) return false;
    if (!detail::ScaledBelowTenTo17(m, f - kExponentBias, negative, s) &&
        !FloatToDigits18(value, s)) {
        return false;
    }

    // Rounded to N digits by digit N + 1 alone, and written in places 0 .. N - 1 of two words,
    // zeros after them.
    std::uint64_t first, second;
    std::int32_t e = s.d + 1;
    if (n == kReportDigits) {
        // The report's count, by constants the compiler divides by with multiplications. The
        // first eight digits come straight from i, not after the rounding: it reaches them only
        // by a carry through the seven after them (a branch almost never taken), so their
        // digits need not wait for it.
        std::uint64_t eight = s.i / kTenToThe[10];
        const std::uint64_t low = s.i - eight * kTenToThe[10]; // the other ten digits of i
        std::uint64_t seven = low / 1000;
        const std::uint64_t rest = low - seven * 1000;
        // Digit 16 above 5, or 5 after an odd 15th (q's parity is seven's: 10^7 is even).
        seven += static_cast<std::uint64_t>(rest >= 600) |
                 (static_cast<std::uint64_t>(rest >= 500) & seven & 1);
        if (seven == kTenToThe[7]) [[unlikely]] {
            seven = 0;
            if (++eight == kTenToThe[8]) { // 99..9 rounded up: 10^15, one digit more
                eight = kTenToThe[7];
                ++e;
            }
        }
        first = detail::EightDigits(static_cast<std::uint32_t>(eight));
        second = detail::EightDigits(static_cast<std::uint32_t>(seven * 10));
    } else {
        const std::int32_t dropped = kMaxDigits - n;
        std::uint64_t q = s.i / kTenToThe[dropped];
        const std::uint64_t rest = s.i - q * kTenToThe[dropped];
        // Digit N + 1 above 5 is rest >= 6 x 10^(dropped - 1); equal to 5 is rest in half ..
        // that.
        const std::uint64_t half = kTenToThe[dropped] / 2, six = half + half / 5;
        q += static_cast<std::uint64_t>(rest >= six) |
             (static_cast<std::uint64_t>(rest >= half) & q & 1);
        const bool carried = q == kTenToThe[n]; // 99..9 rounded up: 10^N, one digit more
        q = carried ? kTenToThe[n - 1] : q;
        e += carried ? 1 : 0;
        const std::uint64_t qa = q * kTenToThe[kPlaces - n];
        first = detail::EightDigits(static_cast<std::uint32_t>(qa / 100000000));
        second = detail::EightDigits(static_cast<std::uint32_t>(qa % 100000000));
    }
    // K: one past the last digit that is not 0 (q is not 0, so the first word's low byte is
    // not).
    // The digits' values: a byte is 0 where its digit is "0". The first word's first is not.
    const std::uint64_t firstValues = first ^ kZeros, secondValues = second ^ kZeros;
    const std::int32_t k =
        detail::Select(secondValues != 0, 16 - LeadingZeros(secondValues | 1) / 8,
                       8 - LeadingZeros(firstValues) / 8);
    r = Digits16{{first, second}, k, e, negative};
    return true;
}

// The text NumToText writes of the rounded digits with N digits and the blank setting, written
// at out (kNumberRoom bytes; the text starts at out or out + 1): its length.
inline std::size_t LaidOut(const Digits16& r, std::int32_t n, bool keepBlank, char*& text,
                           char (&out)[kNumberRoom]) {
    const std::int32_t e = r.e, k = r.k;
    const bool negative = r.negative;
    constexpr std::uint64_t kZeros = detail::kZeros;
    const std::uint64_t words[5] = {r.words[0], r.words[1], kZeros, kZeros, kZeros};
    char* const o = out;
    o[0] = negative ? '-' : ' ';
    std::size_t length;
    if (e <= n && k - e <= n) {
        // Plain: a = max(E, 0) digits before the point; after it -E zeros when E < 0, then the
        // digits from a to K. The point and what follows it count only when K > a.
        const std::int32_t a = detail::Select(e > 0, e, 0);
        const std::int32_t z = detail::Select(e < 0, -e, 0);
        detail::StoreWord(o + 1, words[0]);
        detail::StoreWord(o + 9, words[1]);
        detail::StoreWord(o + 2 + a, kZeros);
        detail::StoreWord(o + 10 + a, kZeros);
        const auto w = static_cast<std::uint32_t>(a) / 8;
        const auto shift = static_cast<std::int32_t>(8 * (static_cast<std::uint32_t>(a) % 8));
        detail::StoreWord(o + 2 + a + z, detail::WordFrom(words[w], words[w + 1], shift));
        detail::StoreWord(o + 10 + a + z, detail::WordFrom(words[w + 1], words[w + 2], shift));
        o[1 + a] = '.';
        length = static_cast<std::size_t>(1 + a + detail::Select(k > a, 1 + z + k - a, 0));
    } else {
        // Exponent form: d1, then "." and d2 .. dK when K > 1, then "E", the sign and |E - 1|,
        // here one or two digits (E lies within -9 .. 47).
        o[1] = static_cast<char>(words[0]);
        o[2] = '.';
        detail::StoreWord(o + 3, detail::WordFrom(words[0], words[1], 8));
        detail::StoreWord(o + 11, detail::WordFrom(words[1], words[2], 8));
        const std::int32_t at = k > 1 ? 2 + k : 2;
        o[at] = 'E';
        o[at + 1] = e > n ? '+' : '-';
        const std::int32_t magnitude = e - 1 < 0 ? 1 - e : e - 1;
        const std::int32_t one = magnitude < 10 ? 1 : 0; // a single digit
        o[at + 2] = static_cast<char>('0' + (one != 0 ? magnitude : magnitude / 10));
        o[at + 3] = static_cast<char>('0' + magnitude % 10);
        length = static_cast<std::size_t>(at + 4 - one);
    }
    const bool drop = !keepBlank && !negative;
    text = o + (drop ? 1 : 0);
    return length - (drop ? 1 : 0);
}

// The text NumToText writes of `value` with N digits (1 .. 16) and the blank setting, written at
// out as LaidOut writes it: its length, or 0 where RoundedDigits16 gives false.
inline std::size_t NumberChars(long double value, std::int32_t n, bool keepBlank, char*& text,
                               char (&out)[kNumberRoom]) {
    Digits16 r;
    return RoundedDigits16(value, n, r) ? LaidOut(r, n, keepBlank, text, out) : 0;
}

} // namespace valbench::engine
