// The decimal texts of 1 to 16 bytes read with 16-byte vectors (SSSE3 and SSE4.1), several texts
// side by side and no branch on a text's shape. A column of numbers of mixed shapes costs a
// scan that branches on the shape a mispredicted branch or more a text; one that does not
// branch is a long chain of dependent steps (the bytes, their masks, the parts' ends, the digits
// moved into place and combined, the rounding), and a processor overlaps little more than one
// such chain with the next. So the steps are written for kLanes texts at once, each step for
// every lane before the next: the chains then run side by side.
//
// Each lane: the bytes (zeros past the text) less "0", a mask per kind of byte (digit, point,
// letter, sign), the mantissa's end (the first byte that is no digit, a sign in byte 0 read as a
// leading "0" and the first point skipped), the exponent part's digits after the letter and its
// sign. The mantissa's digits are moved to the vector's top with one shuffle (the point taken
// out by the same shuffle's control) and combined by multiply-adds into M (16 digits at most, so
// M < 10^16 and no digit is truncated); the exponent's digits likewise into x. The value is
// M x 10^k with k = x - f (f the digits after the point), the k VAL finds from its counts.
//
// A lane is left to the caller (a bit of Read's result; its value is written again) where this
// reading cannot say: a text longer than 16 bytes or empty, no significant digit (zero, or a text
// that begins with a blank or "&", whose mantissa is then empty too), an exponent of five digits or
// more (VAL's own loop counts those), or a power beyond the exact ones.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine.h"
#include "nearest_extended.h"
#include "pow5_table.h"

namespace valbench::engine::lanes {

// Texts read side by side: four chains overlap as far as the processor's window allows, and
// more lanes gained nothing (docs/conversion.md, "`val_many` on the cold corpora").
inline constexpr int kLanes = 4;

#define VALBENCH_LANES_TARGET __attribute__((target("ssse3,sse4.1"), always_inline))

// 10^k as a 128-bit factor with its top bit set, k = -27 .. 27 at k + 27: for k >= 0, 5^k
// shifted up (exact); for k < 0, 2^(127 + bits) / 5^-k truncated (NearestByProduct). `base` is
// the exponent field of M x 10^k's top bit for an M with its top bit set and a product whose
// top bit is bit 190; one more for bit 191. 32 bytes, so that the index is a shift.
struct Scale {
    std::uint64_t high;
    std::uint64_t low;
    std::int64_t base;
    std::int64_t unused;
};

inline constexpr int kScaleRows = 64; // a power of two above 2 x 27 + 1: the index is masked

consteval std::array<Scale, kScaleRows> Scales() {
    std::array<Scale, kScaleRows> table{};
    for (int k = -kLargestPower; k <= kLargestPower; ++k) {
        Scale s{};
        if (k >= 0) {
            const Power5& p = kPowers5[static_cast<std::size_t>(k)];
            s.high = p.value << (64 - p.bits);
            s.base = kExponentBias + 62 + k + p.bits;
        } else {
            const InversePower5& r = kInversePowers5[static_cast<std::size_t>(-k)];
            s.high = r.high;
            s.low = r.low;
            s.base = kExponentBias + 63 + k - kPowers5[static_cast<std::size_t>(-k)].bits;
        }
        table[static_cast<std::size_t>(k + kLargestPower)] = s;
    }
    return table;
}
alignas(64) inline constexpr std::array<Scale, kScaleRows> kScales = Scales();

// Shuffle controls: the 16 bytes from kSlide + e move bytes 0 .. e-1 to the top e places and
// zero the rest (0x90 has the top bit set, and keeps it when 1 is taken off). 48 bytes: the
// exponent's control is read at up to 17, past every byte it uses.
alignas(64) inline constexpr std::array<unsigned char, 48> kSlide = [] {
    std::array<unsigned char, 48> slide{};
    for (std::size_t i = 0; i < slide.size(); ++i) {
        slide[i] = i >= 16 && i < 32 ? static_cast<unsigned char>(i - 16) : 0x90;
    }
    return slide;
}();

// Multiply-add weights for the exponent's digits in the top four places, by their count (a
// count above 4 is left to VAL; 5 to 7 read as none).
alignas(64) inline constexpr signed char kExponentWeights[8][16] = {
    {},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 10, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 1, 10, 1},
    {},
    {},
    {}};

alignas(16) inline constexpr unsigned char kNoBytes[16] = {};

// A lane's bits written where a long double is kept: its 80-bit pattern in two integer stores
// (the padding after it untouched).
[[gnu::always_inline]] inline void StoreBits(std::uint64_t significand, std::uint32_t signExponent,
                                             long double* to) {
    auto* bytes = reinterpret_cast<unsigned char*>(to);
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signExponent, 2);
}

// `a` where `condition` is nonzero, otherwise `b`, as a conditional move: the compiler makes
// branches of most choices between two values, and here each is data, half the time each way.
template <class T>
[[gnu::always_inline]] inline T Choose(std::uint64_t condition, T a, T b) {
    std::uint64_t ua = 0, ub = 0;
    std::memcpy(&ua, &a, sizeof a);
    std::memcpy(&ub, &b, sizeof b);
    asm("test %2, %2\n\tcmovne %1, %0" : "+r"(ub) : "r"(ua), "r"(condition) : "cc");
    T chosen;
    std::memcpy(&chosen, &ub, sizeof chosen);
    return chosen;
}

// The `count` bytes at p with zeros after them, reading nothing else, in plain loads whose
// addresses are chosen without a branch: two overlapping 8-byte loads for 8 to 16 bytes, two
// 4-byte loads for 4 to 7, the first, middle and last byte for 1 to 3; the loads that do not
// apply read kNoBytes. A count of 0 or above 16 reads kNoBytes (the lane is left to VAL).
VALBENCH_LANES_TARGET inline __m128i LoadPlain(const unsigned char* p, std::size_t count) {
    const std::uint64_t fits = count - 1 < 16;
    p = Choose(fits, p, kNoBytes);
    count = Choose(fits, count, std::size_t{1});
    const std::uint64_t eight = count >= 8, four = count >= 4;
    std::uint64_t head8, tail8;
    std::uint32_t head4, tail4;
    std::memcpy(&head8, Choose(eight, p, kNoBytes), 8);
    std::memcpy(&tail8, Choose(eight, p + count - 8, kNoBytes), 8);
    std::memcpy(&head4, Choose(four, p, kNoBytes), 4);
    std::memcpy(&tail4, Choose(four, p + count - 4, kNoBytes), 4);
    const std::size_t middle = count >> 1;
    const std::uint64_t tiny = std::uint64_t{p[0]} |
                               (std::uint64_t{p[middle]} << (8 * (middle & 7))) |
                               (std::uint64_t{p[count - 1]} << (8 * ((count - 1) & 7)));
    const std::uint64_t short_ = head4 | (std::uint64_t{tail4} << (8 * ((count - 4) & 7)));
    const std::uint64_t low = Choose(eight, head8, Choose(four, short_, tiny));
    const std::uint64_t high =
        Choose(count > 8, tail8 >> (8 * ((16 - count) & 7)), std::uint64_t{0});
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// The same with one masked load (AVX-512 BW and VL; the caller checks for them): a masked-off
// byte is neither read nor able to fault. Above 16 bytes it reads the first 16, and the lane is
// left to VAL. Written as instructions, so that the rest of the reading is compiled once for
// both loads, for SSSE3 and SSE4.1 alone. The mask goes through k1: named as changed where the
// compiler may use the mask registers itself (a build for AVX-512, such as -march=native on a
// processor that has it), and unnamed otherwise, where the compiler refuses the name and holds no
// value in any mask register.
VALBENCH_LANES_TARGET inline __m128i LoadMasked(const unsigned char* p, std::size_t count) {
    const unsigned live = (1u << (count < 16 ? count : 16)) - 1;
    __m128i bytes;
#if defined(__AVX512F__)
    asm("kmovw %k2, %%k1\n\tvmovdqu8 (%1), %0%{%%k1%}%{z%}"
        : "=x"(bytes)
        : "r"(p), "r"(live)
        : "k1");
#else
    asm("kmovw %k2, %%k1\n\tvmovdqu8 (%1), %0%{%%k1%}%{z%}" : "=x"(bytes) : "r"(p), "r"(live));
#endif
    return bytes;
}

// Whether any of the texts may have a letter of an exponent: a byte with bit 6 set, which no
// digit, sign, point or zero has, in the texts' bytes taken together. Where none has, the
// exponent's steps are left out for all of them (a column's texts mostly have one or mostly not,
// so this branch is learnt); another letter only costs those steps.
VALBENCH_LANES_TARGET inline bool AnyLetter(const __m128i* bytes, int n) {
    __m128i any = bytes[0];
    for (int j = 1; j < n; ++j) any = _mm_or_si128(any, bytes[j]);
    return _mm_testz_si128(any, _mm_set1_epi8(0x40)) == 0;
}

// The texts' bytes to VAL's bits, lane by lane (see the top), written to to[0..N); returns the
// lanes left to VAL, bit j for lane j, whose values are to be written again. kExponent false: no
// text has an exponent letter (AnyLetter).
template <int N, bool kExponent>
VALBENCH_LANES_TARGET inline std::uint32_t Read(const __m128i* bytes, const std::size_t* counts,
                                                long double* to) {
    std::uint32_t digits[N], points[N], letters[N], minus[N], signs[N];
    __m128i values[N];
    for (int j = 0; j < N; ++j) {
        const __m128i v = _mm_sub_epi8(bytes[j], _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(9)), v);
        values[j] = _mm_and_si128(v, digit); // 0 in every byte that is no digit
        digits[j] = static_cast<std::uint32_t>(_mm_movemask_epi8(digit));
        points[j] = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes[j], _mm_set1_epi8('.'))));
        const __m128i minusBytes = _mm_cmpeq_epi8(bytes[j], _mm_set1_epi8('-'));
        minus[j] = static_cast<std::uint32_t>(_mm_movemask_epi8(minusBytes));
        signs[j] = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_or_si128(minusBytes, _mm_cmpeq_epi8(bytes[j], _mm_set1_epi8('+')))));
        if (kExponent) {
            const __m128i folded = _mm_or_si128(bytes[j], _mm_set1_epi8(0x20));
            letters[j] = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('e')),
                                               _mm_cmpeq_epi8(folded, _mm_set1_epi8('d')))));
        }
    }

    // The parts' ends. `others`: the bytes that end a run of digits (bits 16 and up set, past the
    // text, so that every search ends).
    std::uint32_t end[N], exponentEnd[N], width[N], negativeExponent[N];
    std::int32_t fraction[N], cut[N];
    for (int j = 0; j < N; ++j) {
        const std::uint32_t others = ~(digits[j] | (signs[j] & 1));
        const std::uint32_t firstPoint = points[j] & (0u - points[j]);
        end[j] = static_cast<std::uint32_t>(__builtin_ctz(others & ~firstPoint));
        const std::int32_t point = __builtin_ctz(firstPoint | 0x10000u);
        const std::int32_t after = static_cast<std::int32_t>(end[j]) - 1 - point;
        const std::int32_t outside = after >> 31; // all ones where no point is in the mantissa
        fraction[j] = after & ~outside;
        cut[j] = (point + 1) & ~outside; // the shuffle's sources below this move down one
        if (kExponent) {
            const std::uint32_t letter = (letters[j] >> end[j]) & 1;
            const std::uint32_t sign = (signs[j] >> (end[j] + 1)) & 1;
            negativeExponent[j] = (minus[j] >> (end[j] + 1)) & sign & letter;
            const std::uint32_t at = end[j] + 1 + sign; // at most 17
            const auto count = static_cast<std::uint32_t>(__builtin_ctz(others >> at));
            exponentEnd[j] = at + count;
            width[j] = count & (0u - letter);
        }
    }

    // M, and x: the digits moved to the top places, combined in pairs, fours and eights.
    std::uint64_t m[N];
    std::int32_t k[N];
    for (int j = 0; j < N; ++j) {
        __m128i control = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kSlide[end[j]]));
        control = _mm_add_epi8(control,
                               _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(cut[j])), control));
        const __m128i mantissa = _mm_shuffle_epi8(values[j], control);
        const __m128i pairs = _mm_maddubs_epi16(mantissa, _mm_set1_epi16(0x010A)); // 10, 1
        const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));   // 100, 1
        __m128i exponent = fours;
        if (kExponent) {
            const __m128i moved = _mm_shuffle_epi8(
                values[j],
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kSlide[exponentEnd[j]])));
            const __m128i weighted = _mm_maddubs_epi16(
                moved,
                _mm_load_si128(reinterpret_cast<const __m128i*>(kExponentWeights[width[j] & 7])));
            exponent = _mm_madd_epi16(weighted, _mm_set_epi32(0x00010064, 0, 0, 0));
        }
        // Words: M's four fours, then x in the last; combined: M's two eights, x alone.
        const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, exponent),
                                              _mm_set_epi16(1, 0, 0, 0, 1, 10000, 1, 10000));
        const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
        m[j] = (both & 0xFFFFFFFF) * 100000000 + (both >> 32);
        std::int32_t x = 0;
        if (kExponent) {
            const auto negative = static_cast<std::int32_t>(negativeExponent[j]);
            x = (_mm_extract_epi32(eights, 3) ^ -negative) + negative;
        }
        k[j] = x - fraction[j];
    }

    // Which lanes this reading leaves to VAL.
    std::uint64_t left[N];
    std::uint32_t index[N];
    for (int j = 0; j < N; ++j) {
        index[j] = static_cast<std::uint32_t>(k[j] + kLargestPower);
        left[j] =
            static_cast<std::uint64_t>(m[j] == 0) | static_cast<std::uint64_t>(counts[j] - 1 >= 16);
        // Without an exponent, k = -f is -15 at the least.
        if (kExponent) {
            left[j] |= static_cast<std::uint64_t>(width[j] > 4) |
                       static_cast<std::uint64_t>(index[j] > 2 * kLargestPower);
        }
    }

    std::uint32_t leftLanes = 0;
    for (int j = 0; j < N; ++j) leftLanes |= static_cast<std::uint32_t>(left[j]) << j;

    // A whole number (k = 0 in every lane, as in a column of integers): M shifted to a set top
    // bit is the significand.
    std::int32_t anyPower = 0;
    for (int j = 0; j < N; ++j) anyPower |= k[j];
    if (anyPower == 0) {
        for (int j = 0; j < N; ++j) {
            const int shift = __builtin_clzll(m[j] | 1);
            const auto exponent = static_cast<std::uint32_t>(kExponentBias + 63 - shift);
            StoreBits(m[j] << shift, exponent | ((minus[j] & 1) << 15), to + j);
        }
        return leftLanes;
    }

    // M x 10^k rounded to 64 bits (nearest_extended.h, both signs of k in one step): Mn (M
    // shifted to a set top bit) times the factor, the top 64 bits of the 192-bit product from
    // its top bit down, the next 64 the rounding. For k >= 0 the product is exact and a tie goes
    // to even; for k < 0 it is short of the exact value by less than 4 units of the rounding
    // bits and there is no tie, so half or more rounds up. Just below half it could not tell,
    // but that needs an M of 19 digits or more (NearestByProduct), and M here has 16 at most.
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    for (int j = 0; j < N; ++j) {
        const Scale& s = kScales[index[j] & (kScaleRows - 1)];
        const int shift = __builtin_clzll(m[j] | 1);
        const std::uint64_t mn = m[j] << shift;
        const unsigned __int128 upper = static_cast<unsigned __int128>(mn) * s.high;
        const auto lower =
            static_cast<std::uint64_t>((static_cast<unsigned __int128>(mn) * s.low) >> 64);
        const auto upperLow = static_cast<std::uint64_t>(upper);
        const std::uint64_t middle = upperLow + lower;
        const std::uint64_t high =
            static_cast<std::uint64_t>(upper >> 64) + static_cast<std::uint64_t>(middle < upperLow);
        const std::uint64_t top = high >> 63, down = top ^ 1;
        std::uint64_t significand = (high << down) | ((middle >> 63) >> top);
        const std::uint64_t rest = middle << down;
        const std::uint64_t below = static_cast<std::uint32_t>(k[j]) >> 31; // k < 0
        // Up where rest > half, or rest = half and (the significand is odd, or k < 0).
        significand += static_cast<std::uint64_t>(rest > kHalf - ((significand | below) & 1));
        const std::uint64_t carry = significand == 0; // 2^64: one binade up
        significand |= carry << 63;
        const auto exponent = static_cast<std::uint32_t>(s.base + static_cast<std::int64_t>(top) -
                                                         shift + static_cast<std::int64_t>(carry));
        StoreBits(significand, exponent | ((minus[j] & 1) << 15), to + j);
    }
    return leftLanes;
}

#undef VALBENCH_LANES_TARGET

} // namespace valbench::engine::lanes
