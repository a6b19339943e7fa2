// num_to_text's whole text in integer arithmetic, for the values whose scaling power is exact
// (about 10^-10 to 10^44) and digit counts up to 16: the bytes NumToText writes, with no x87
// operation, in few instructions and with few branches that depend on the value, so that a
// column of unlike numbers costs about what one number does.
//
// The steps are NumToText's on the numbers FloatToDigits reaches (its 18-digit integer i and
// decimal exponent d). From there:
// - rounding to N digits by digit N + 1 alone is done on the integer: q = i / 10^(18 - N), plus
//   one when that digit is above 5, or is 5 and q is odd; q = 10^N carries to 10^(N - 1) and one
//   more in the exponent; with the report's 15 digits the pairs of digits come from i with one
//   place more (before its tenth), each by a division of its own, and only digit 15 is rounded,
//   by a table (the rare carries take the longer way);
// - q's N digits, left-aligned in 16 places, are made as two words of eight (pairs from a table),
//   and K, the count of digits left once the trailing zeros are dropped, is the place of the
//   second word's last byte that is not "0";
// - a text of at most 15 bytes (most of them, and all that a std::string holds without a block
//   of its own) is laid out in two words, by shifts and masks computed from E (ShortText): the
//   caller stores it whole, where bytes written in parts would be read back before they reached
//   the cache; a longer text is laid out in memory by stores of whole words at offsets computed
//   from E and K, each writing past its part and the next one over that (LaidOut).
// Whole numbers of at most N digits take a shorter way (WholeText): their digits are the
// integer's own, and the text is the sign position and them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "float_digits.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define VALBENCH_SIXTEEN_DIGITS_SSE2 1
#endif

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

// Digits 15 and 16 of an 18-digit integer (0 to 99) rounded to 15 digits by digit 16 alone (up
// from 6, and from 5 after an odd digit 15): digit 15 after the rounding and a "0" in place 16,
// as kPairs holds them; 0 where digit 15 is 9 and rounds up, whose carry reaches the digits
// before it.
consteval std::array<std::uint16_t, 100> RoundedLastPairs() {
    std::array<std::uint16_t, 100> table{};
    for (std::uint32_t p = 0; p < 100; ++p) {
        const std::uint32_t d15 = p / 10, d16 = p % 10;
        const std::uint32_t rounded = d15 + (d16 > 5 || (d16 == 5 && d15 % 2 == 1) ? 1 : 0);
        table[p] = rounded == 10 ? 0 : static_cast<std::uint16_t>(('0' + rounded) | '0' << 8);
    }
    return table;
}
inline constexpr std::array<std::uint16_t, 100> kRoundedLastPairs = RoundedLastPairs();

// The eight digits of v < 10^8 as the characters of a word, the first in the low byte: four pairs
// from the table, each found by its own division from v rather than in one chain of them.
inline std::uint64_t EightDigits(std::uint32_t v) {
    const std::uint32_t high = v / 10000, low = v % 10000;
    return std::uint64_t{kPairs[high / 100]} | std::uint64_t{kPairs[high % 100]} << 16 |
           std::uint64_t{kPairs[low / 100]} << 32 | std::uint64_t{kPairs[low % 100]} << 48;
}

// a when `condition` holds, else b, by a conditional move (on x86-64; elsewhere by a mask) that
// the optimizer cannot see through and so cannot turn back into a branch: the conditions here
// follow the digits, no pattern a predictor learns, and a branch that is missed half the time
// costs more than computing both sides. The move waits one step for the condition where the
// mask's arithmetic waits three.
template <class T>
requires std::is_integral_v<T>
inline T Select(bool condition, T a, T b) {
#if defined(__x86_64__)
    asm("test %[c], %[c]\n\tcmovnz %[a], %[b]"
        : [b] "+r"(b)
        : [a] "r"(a), [c] "r"(condition)
        : "cc");
    return b;
#else
    using U = std::make_unsigned_t<T>;
    U mask = 0 - static_cast<U>(condition);
    asm("" : "+r"(mask));
    return static_cast<T>(static_cast<U>(b) ^ ((static_cast<U>(a) ^ static_cast<U>(b)) & mask));
#endif
}

inline void StoreWord(char* at, std::uint64_t word) {
    std::memcpy(at, &word, 8);
}

// The bytes low .. high shifted down by `shift` bits (0 to 56): the word that starts that many
// bytes into `low`. (high << (64 - shift) is written without a shift by 64 when shift is 0.)
inline std::uint64_t WordFrom(std::uint64_t low, std::uint64_t high, std::int32_t shift) {
    return low >> shift | (high << 1) << (63 - shift);
}

// 1 when bits dropped below a number's last place, `dropped` as a part of 2^64, round it up to
// nearest with ties to even, else 0: the carry out of dropped + 2^63 - 1 + its last bit, one
// addition where two compares and their logic wait for each other.
inline std::uint64_t RoundsUp(std::uint64_t dropped, std::uint64_t number) {
    std::uint64_t sum;
    return __builtin_add_overflow(dropped, (std::uint64_t{1} << 63) - 1 + (number & 1), &sum) ? 1
                                                                                              : 0;
}

// For each binary exponent e2 whose estimate D gives a scaling power 17 - D in 1 .. 27: 5^power
// shifted to a set top bit, and where the product's top lands. m x that has its top bit at 127 or
// 126, and y, its top 64 bits, is the significand of value x 10^power times 2^(top - 63) with top
// = `top` + 1 or + 0. All from e2 alone, so that nothing but the product waits for m.
struct ScalingStep {
    std::uint64_t normalized; // 5^power << (64 - bits)
    std::int16_t power;       // 0 where 17 - D lies outside 1 .. 27
    std::int16_t top;         // bits - 1 + e2 + power
};
inline constexpr std::int32_t kLowestScaledE2 = -40;
inline constexpr std::int32_t kScalingSteps = 104; // e2 = -40 .. 63
consteval std::array<ScalingStep, kScalingSteps> ScalingSteps() {
    std::array<ScalingStep, kScalingSteps> table{};
    for (std::int32_t j = 0; j < kScalingSteps; ++j) {
        const std::int32_t e2 = kLowestScaledE2 + j;
        const std::int32_t power = 17 - ((e2 * 19728) >> 16); // D as the run-time estimates it
        if (power < 1 || power > kLargestPower) continue;
        const Power5& p = kPowers5[static_cast<std::size_t>(power)];
        table[static_cast<std::size_t>(j)] =
            ScalingStep{p.normalized, static_cast<std::int16_t>(power),
                        static_cast<std::int16_t>(p.bits - 1 + e2 + power)};
    }
    return table;
}
inline constexpr std::array<ScalingStep, kScalingSteps> kScalingStepTable = ScalingSteps();

// FloatToDigits's i and d for the values whose scaling power 17 - D lies in 1 .. 27 (below about
// 10^17): value x 10^power rounded to the 64-bit significand (m 5^power in 128 bits, the bits
// below the top 64 rounding it, ties to even), then to an integer (ties to even), then the tenth
// when it has 19 digits, as FloatToDigits18 does it, in fewer steps; and `wide`, i with one place
// more, which does not wait for the tenth: the integer before its tenth when it has 19 digits,
// else 10 i. False for every other value.
inline bool ScaledBelowTenTo17(std::uint64_t m, std::int32_t e2, bool negative, Scaled& s,
                               std::uint64_t& wide) {
    const auto index = static_cast<std::uint32_t>(e2 - kLowestScaledE2);
    if (index >= static_cast<std::uint32_t>(kScalingSteps)) return false;
    const ScalingStep step = kScalingStepTable[index];
    if (step.power == 0) return false;
    const U128 p = Multiply(m, step.normalized); // p.high >= 2^62: both factors >= 2^63
    const auto t = static_cast<std::int32_t>(p.high >> 63);
    // The product shifted up by 1 - t: its top 64 bits, and the 64 below them.
    std::uint64_t y = p.high << (1 - t) | (p.low >> 1) >> (62 + t);
    const std::uint64_t dropped = p.low << (1 - t);
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    y += RoundsUp(dropped, y);
    std::int32_t top = step.top + t; // y = significand x 2^(top - 63)
    if (y == 0) {                    // rounded up to 2^64
        y = kHalf;
        ++top;
    }
    // y below 2^63, and with 17 or more digits: 1 to 7 bits after its point (else the general
    // steps, which never happens for these powers).
    if (top > 62 || top < 56) return false;
    const std::int32_t fraction = 63 - top;
    const std::uint64_t whole = y >> fraction;
    const std::uint64_t rest = y << (64 - fraction);
    std::uint64_t i = whole + RoundsUp(rest, whole);
    const std::uint64_t tenth = TenthTiesToEven(i);
    const bool nineteen = i >= kTenToThe[18];
    if (i < kTenToThe[17]) return false; // (a tenth of 19 digits has 18)
    wide = Select(nineteen, i, i * 10);
    i = Select(nineteen, tenth, i);
    const std::int32_t d = 17 - step.power + (nineteen ? 1 : 0);
    s = Scaled{i, d, negative};
    return true;
}

// The 16 bytes of a text in two words, the first byte in the low byte of `low`.
struct Words {
    std::uint64_t low, high;
};

// The masks of the low j bytes of 16 (j = 0 .. 16), as two words.
consteval std::array<Words, 17> LowBytes() {
    std::array<Words, 17> table{};
    for (int j = 0; j <= 16; ++j) {
        const int lowBytes = j < 8 ? j : 8, highBytes = j > 8 ? j - 8 : 0;
        table[static_cast<std::size_t>(j)] =
            Words{lowBytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * lowBytes)) - 1,
                  highBytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * highBytes)) - 1};
    }
    return table;
}
inline constexpr std::array<Words, 17> kLowBytes = LowBytes();

inline Words And(Words a, Words b) {
    return Words{a.low & b.low, a.high & b.high};
}
inline Words AndNot(Words a, Words b) {
    return Words{a.low & ~b.low, a.high & ~b.high};
}
inline Words Or(Words a, Words b) {
    return Words{a.low | b.low, a.high | b.high};
}
inline Words Select(bool condition, Words a, Words b) {
    return Words{Select(condition, a.low, b.low), Select(condition, a.high, b.high)};
}
// The 16 bytes moved up one place (toward the last), a zero into the first.
inline Words UpOne(Words w) {
    return Words{w.low << 8, w.high << 8 | w.low >> 56};
}
// The 16 bytes moved up b places (0 .. 15), zeros in.
inline Words Up(Words w, std::int32_t b) {
    const std::int32_t s = 8 * (b & 7);
    const Words part{w.low << s, w.high << s | (w.low >> 1) >> (63 - s)};
    return Select(b >= 8, Words{0, part.low}, part);
}
// The 16 bytes moved down b places (0 .. 15), toward the first; zeros in.
inline Words Down(Words w, std::int32_t b) {
    const std::int32_t s = 8 * (b & 7);
    const Words part{w.low >> s | (w.high << 1) << (63 - s), w.high >> s};
    return Select(b >= 8, Words{part.high, 0}, part);
}

// The 16 digits of u < 10^16 as the characters of two words, the first in the low byte of the
// first. With SSE2 both halves of eight at once, by multiplications in the vector's lanes: each
// half / 10^4 and its rest, then / 100 and / 10 in the 16-bit lanes (each a high product and a
// shift, exact below 10^8, 10^4 and 100), about a third of the pairs' instructions, of which the
// whole numbers' short path is mostly made. Without it (the 32-bit build), the pairs.
inline Words SixteenDigits(std::uint64_t u) {
    const auto high = static_cast<std::uint32_t>(u / 100000000),
               low = static_cast<std::uint32_t>(u % 100000000);
#if defined(VALBENCH_SIXTEEN_DIGITS_SSE2)
    const __m128i v = _mm_set_epi64x(low, high);
    const __m128i abcd = _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi64x(3518437209)), 45);
    const __m128i efgh = _mm_sub_epi32(v, _mm_mul_epu32(abcd, _mm_set1_epi64x(10000)));
    const __m128i fours = _mm_or_si128(abcd, _mm_slli_epi64(efgh, 32)); // 32-bit lanes < 10^4
    const __m128i ab = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi32(5243)), 3);
    const __m128i cd = _mm_sub_epi16(fours, _mm_mullo_epi16(ab, _mm_set1_epi32(100)));
    const __m128i twos = _mm_or_si128(ab, _mm_slli_epi32(cd, 16)); // 16-bit lanes < 100
    const __m128i tens = _mm_mulhi_epu16(twos, _mm_set1_epi16(6554));
    const __m128i ones = _mm_sub_epi16(twos, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
    const __m128i chars =
        _mm_or_si128(_mm_or_si128(tens, _mm_slli_epi16(ones, 8)), _mm_set1_epi8('0'));
    return Words{static_cast<std::uint64_t>(_mm_cvtsi128_si64(chars)),
                 static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(chars, chars)))};
#else
    return Words{EightDigits(high), EightDigits(low)};
#endif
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
[[gnu::always_inline]] inline bool RoundedDigits16(long double value, std::int32_t n, Digits16& r) {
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
    std::uint64_t wide;
    if (f == 0 || f == 0x7FFF || (m >> 63) == 0) return false;
    if (!detail::ScaledBelowTenTo17(m, f - kExponentBias, negative, s, wide)) {
        if (!FloatToDigits18(value, s)) return false;
        wide = s.i * 10;
    }

    // Rounded to N digits by digit N + 1 alone, and written in places 0 .. N - 1 of two words,
    // zeros after them.
    std::uint64_t first, second;
    std::int32_t e = s.d + 1;
    bool written = false;
    if (n == kReportDigits) {
        // The report's count, by constants the compiler divides by with multiplications. Each
        // pair of digits comes from `wide` by a division of its own, none waiting for another or
        // for the tenth: a 19-digit integer's digits are its tenth's, but where the tenth's
        // rounding carries into them (its last three digits 995 to 999). The rounding by digit 16
        // changes digit 15 alone, but where digit 15 is 9 and rounds up: the last pair (digits 15
        // and 16) is rounded by a table. Both carries, rare, take the general steps.
        const std::uint64_t w = wide;
        const std::uint64_t w3 = w / 1000, w11 = w / kTenToThe[11];
#if defined(__x86_64__)
        const std::uint64_t w5 = w / 100000, w7 = w / 10000000, w9 = w / kTenToThe[9];
        const auto p9 = static_cast<std::size_t>(w9 - w11 * 100),
                   p11 = static_cast<std::size_t>(w7 - w9 * 100),
                   p13 = static_cast<std::size_t>(w5 - w7 * 100),
                   p15 = static_cast<std::size_t>(w3 - w5 * 100);
#else
        // A 64-bit division is a call in the 32-bit build: two, then the 32-bit digits 9 to 16.
        const auto low = static_cast<std::uint32_t>(w3 - w11 * 100000000);
        const std::uint32_t l2 = low / 100, l4 = low / 10000, l6 = low / 1000000;
        const std::size_t p9 = l6, p11 = l4 - l6 * 100, p13 = l2 - l4 * 100, p15 = low - l2 * 100;
#endif
        const std::uint64_t last = detail::kRoundedLastPairs[p15];
        if (last != 0 && w - w3 * 1000 < 995) [[likely]] {
            first = detail::EightDigits(static_cast<std::uint32_t>(w11));
            second = std::uint64_t{detail::kPairs[p9]} | std::uint64_t{detail::kPairs[p11]} << 16 |
                     std::uint64_t{detail::kPairs[p13]} << 32 | last << 48;
            written = true;
        }
    }
    if (!written) {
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
    const auto lastIn = [](std::uint64_t values) { // the place after its last byte not 0
        return static_cast<std::int32_t>(8 - static_cast<std::uint32_t>(LeadingZeros(values)) / 8);
    };
    const std::int32_t k =
        detail::Select(secondValues != 0, 8 + lastIn(secondValues | 1), lastIn(firstValues));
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

namespace detail {

// The plain layout of each E (-15 .. 16), with a = max(E, 0) and z = max(-E, 0): the sign
// position, d1 .. da in places 1 .. a, "." in place 1 + a, z zeros, and the digits from a + 1 on
// from place 2 + a + z. Per E: the mask of the digits before the point, what the places that
// hold no digit hold (the blank, the point, the zeros), and how far the digits after the point
// move up (2 + z; at most 15, which every text of at most 16 bytes keeps to). From E alone, so
// that none of it waits for the digits.
struct PlainLayout {
    Words before;
    Words marks;
    std::int32_t shift;
};
inline constexpr std::int32_t kLowestPlainE = -15;
inline constexpr std::int32_t kPlainEs = 32;
consteval std::array<PlainLayout, kPlainEs> PlainLayouts() {
    std::array<PlainLayout, kPlainEs> table{};
    for (std::int32_t row = 0; row < kPlainEs; ++row) {
        const std::int32_t e = kLowestPlainE + row;
        const std::int32_t a = e > 0 ? e : 0, z = e < 0 ? -e : 0;
        std::uint8_t marks[16] = {' '};
        if (1 + a < 16) marks[1 + a] = '.';
        for (std::int32_t j = 2 + a; j < 2 + a + z && j < 16; ++j) marks[j] = '0';
        Words packed{0, 0};
        for (std::int32_t j = 0; j < 8; ++j) {
            packed.low |= std::uint64_t{marks[j]} << (8 * j);
            packed.high |= std::uint64_t{marks[8 + j]} << (8 * j);
        }
        table[static_cast<std::size_t>(row)] =
            PlainLayout{kLowBytes[static_cast<std::size_t>(a)], packed, 2 + z < 15 ? 2 + z : 15};
    }
    return table;
}
inline constexpr std::array<PlainLayout, kPlainEs> kPlainLayouts = PlainLayouts();

} // namespace detail

// The text LaidOut writes of the rounded digits, when it takes the plain form and has at most 15
// bytes: its bytes in two words (after the text the 16 bytes hold more of the layout, but the last
// is 0) and its length; 0 for every other text.
inline std::size_t ShortText(const Digits16& r, std::int32_t n, bool keepBlank,
                             std::uint64_t (&bytes)[2]) {
    using detail::Words;
    const std::int32_t e = r.e, k = r.k;
    if (e > n || k - e > n) return 0; // the exponent form: E in -15 .. 16 from here
    const detail::PlainLayout& layout =
        detail::kPlainLayouts[static_cast<std::size_t>(e - detail::kLowestPlainE)];
    const Words d{r.words[0], r.words[1]};
    const Words before = detail::UpOne(detail::And(d, layout.before));
    const Words after = detail::Up(detail::AndNot(d, layout.before), layout.shift);
    Words text = detail::Or(before, detail::Or(after, layout.marks));
    text.low ^= r.negative ? '-' ^ ' ' : 0;
    // The point and what follows it count only when K > a.
    const std::int32_t a = detail::Select(e > 0, e, 0);
    const std::int32_t z = detail::Select(e < 0, -e, 0);
    std::int32_t length = 1 + a + detail::Select(k > a, 1 + z + k - a, 0);
    const bool drop = !keepBlank && !r.negative;
    text = detail::Select(drop, Words{text.low >> 8 | text.high << 56, text.high >> 8}, text);
    length -= drop ? 1 : 0;
    if (length > 15) return 0;
    bytes[0] = text.low;
    bytes[1] = text.high & 0x00FFFFFFFFFFFFFFu;
    return static_cast<std::size_t>(length);
}

// The text of a whole number of at most N digits, when it has at most 15 bytes: the sign
// position and the number's digits (the steps write that: rounding to N digits finds zeros after
// them, and E, their count, is at most N), in two words as ShortText gives them, and its length;
// 0 for every other value.
inline std::size_t WholeText(long double value, std::int32_t n, bool keepBlank,
                             std::uint64_t (&bytes)[2]) {
    std::uint64_t m;
    std::uint16_t signExponent;
    std::memcpy(&m, &value, 8);
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    // From 1 to below 2^53 (so of at most 16 digits; the length keeps to 15 of them), with no bits
    // after the point and the integer bit set.
    const auto e2 = static_cast<std::uint32_t>((signExponent & 0x7FFF) - kExponentBias);
    if (e2 > 52) return 0;
    if ((m << 1 << e2) != 0 || (m >> 63) == 0) return 0;
    const std::uint64_t u = m >> (63 - e2);
    // Its count of digits: from its bit length (log10 2 ~ 1233 / 4096), one compare to settle.
    std::int32_t count = static_cast<std::int32_t>(((e2 + 1) * 1233) >> 12) + 1;
    count -= u < kTenToThe[count - 1] ? 1 : 0;
    const bool negative = (signExponent & 0x8000) != 0;
    const bool sign = keepBlank || negative;
    const std::int32_t length = count + (sign ? 1 : 0);
    if (count > n || length > 15) return 0;
    // u's 16 places, right-aligned, moved down so that its digits end at place length - 1: the
    // place before them, a "0" of the padding, becomes the sign position.
    const detail::Words digits = detail::SixteenDigits(u);
    detail::Words text = detail::Down(digits, 16 - length);
    text.low ^= sign ? static_cast<std::uint64_t>((negative ? '-' : ' ') ^ '0') : 0;
    bytes[0] = text.low;
    bytes[1] = text.high;
    return static_cast<std::size_t>(length);
}

// The text NumToText writes of `value` with N digits and the blank setting, when WholeText or
// ShortText gives it: its bytes in two words as they give them, and its length. 0 otherwise;
// then r.k is 0, or `r` holds the rounded digits for LaidOut.
inline std::size_t ShortNumberText(long double value, std::int32_t n, bool keepBlank,
                                   std::uint64_t (&bytes)[2], Digits16& r) {
    r.k = 0;
    const std::size_t whole = WholeText(value, n, keepBlank, bytes);
    if (whole != 0) return whole;
    if (!RoundedDigits16(value, n, r)) return 0;
    return ShortText(r, n, keepBlank, bytes);
}

} // namespace valbench::engine
