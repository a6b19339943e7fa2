// The decimal texts of at most 16 bytes read with AVX-512 (F, BW, VL and VBMI2): one masked
// load reads the text and nothing past it (a masked-off byte is neither read nor able to
// fault), one compare per class of byte gives its mask, the parts are found from the masks with
// bit counts, the mantissa's digits are gathered side by side past the point with one compress,
// and three multiply-adds combine them with the weights of 16 digits. One branch on the shape:
// whether the text is all mantissa (a sign, digits, a point), the most common case, whose k
// the counts give at once; the others' exponent part is read without a branch, whether there is
// one or not, and kept or not by a mask.
//
// Sixteen bytes hold at most 16 digits, so M is every digit (leading zeros add nothing) and no
// digit is truncated; the value is M x 10^(x - f) with f the digits after the point and x the
// exponent part, the same k VAL finds from its counts.
//
// Only these functions are compiled for those instructions; what they call is inlined into
// them, and the library calls them only where CPUID says the processor and system have them.
#include <immintrin.h>

#include <array>

#include "short_decimal_avx512.h"

#include "nearest_extended.h"
#include "pow5_table.h"
#include "wide_int.h"

// BMI1, BMI2 and LZCNT too (engine.cpp checks them with the rest): the shifts without a flag
// result and the normalisation's count, a cycle each off the chain.
#define VALBENCH_AVX512                                                                            \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt,bmi,bmi2,lzcnt")))

namespace valbench::engine {

namespace {

// What the reading finds: V = M x 10^-scale (0 for a text with no significant digit), k, the
// sign, and whether the text is one to leave (an exponent of five digits or more, a power beyond
// the exact ones).
struct ShortParts {
    std::uint64_t v; // M x 10^-scale
    std::int32_t k;
    std::int32_t scale;
    bool negative;
    bool leave;
};

// A mask in a general register, the bits from 16 up clear (KMOVW clears them). By hand: g++ 12
// at -O1 keeps a compare's mask, needed both in a mask register and in a general one, on the
// stack as 16 bits and reads it back as 32, the bits above from whatever is there, for a plain
// conversion and for _cvtmask16_u32 alike.
[[gnu::always_inline]] VALBENCH_AVX512 inline std::uint32_t MaskBits(__mmask16 mask) {
    std::uint32_t bits;
    asm("kmovw %1, %0" : "=r"(bits) : "k"(mask));
    return bits;
}

// V from the digits gathered at the bottom, the first in byte 0, combined with the weights of
// 16 digits: V = M x 10^(16 - digits), the digits' value with zeros after them, so that no step
// has to move them to the top.
[[gnu::always_inline]] VALBENCH_AVX512 inline std::uint64_t Digits16(__m128i gathered) {
    const __m128i pairs = _mm_maddubs_epi16(gathered, _mm_set1_epi16(0x010A)); // 10, 1
    const __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));   // 100, 1
    const __m128i packed = _mm_packus_epi32(quads, quads);
    const __m128i halves = _mm_madd_epi16(packed, _mm_set1_epi32(0x00012710)); // 10000, 1
    const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves));
    return (both & 0xFFFFFFFF) * 100000000 + (both >> 32);
}

// The parts of the 0 <= count <= 16 bytes at `text`, whose first is no blank and no "&", given
// to `finish`, whose result is returned. Each way through ends in its own call of `finish`, so
// that the parts stay in registers (where the two ways met in one record, the compiler kept it
// on the stack, and k came back through a store).
template <class Finish>
[[gnu::always_inline]] VALBENCH_AVX512 inline auto ReadShort(const unsigned char* text,
                                                             std::size_t count, Finish finish) {
    const auto live = static_cast<__mmask16>((1u << count) - 1);
    const __m128i bytes = _mm_maskz_loadu_epi8(live, text);
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __mmask16 digitMask = _mm_cmplt_epu8_mask(values, _mm_set1_epi8(10));
    // 16-bit masks in 32-bit words: the bits from 16 up are clear in each, so ~digit has them
    // set, and every run of digits ends by bit 16.
    const std::uint32_t digit = MaskBits(digitMask);
    const std::uint32_t point = MaskBits(_mm_cmpeq_epi8_mask(bytes, _mm_set1_epi8('.')));
    const std::uint32_t minus = MaskBits(_mm_cmpeq_epi8_mask(bytes, _mm_set1_epi8('-')));
    const std::uint32_t sign = minus | MaskBits(_mm_cmpeq_epi8_mask(bytes, _mm_set1_epi8('+')));
    const bool negative = (minus & 1) != 0;

    // The mantissa: a sign first perhaps, then digits and the first point, up to the first other
    // byte. Its end from one run of set bits (the sign's and the point's counted in it).
    const std::uint32_t firstPoint = point & (0u - point);
    const std::uint32_t end = TrailingZeros(~(digit | firstPoint | (sign & 1))); // 0 .. 16

    // The mantissa is the whole text (most numbers: "-33.868819", "1234.56"): its digits are
    // every digit, gathered by the compare's own mask, and k is the digits after the point,
    // none of which waits for the end to be found. A branch, which a column of one kind learns.
    // Gathered before the branch, with the compare's mask register: inside it the compiler takes
    // the mask back from the general register it copied it to, three cycles more.
    __m128i allDigits = _mm_maskz_compress_epi8(digitMask, values);
    asm volatile("" : "+v"(allDigits));
    if (end == count) {
        const std::uint64_t v = Digits16(allDigits);
        const auto digits = static_cast<std::int32_t>(__builtin_popcount(digit));
        // The digits after the point: those above it (0 - 0 is 0: none without a point).
        const auto fraction = static_cast<std::int32_t>(__builtin_popcount(digit & (0u - point)));
        // |k| <= 16 and k + scale >= -16: both in the table.
        return finish(ShortParts{v, -fraction, digits - 16, negative, false});
    }

    const std::uint32_t before = (1u << end) - 1;
    const std::uint32_t mantissa = digit & before;
    const std::uint32_t pointIn = firstPoint & before;
    const auto digits = static_cast<std::int32_t>(__builtin_popcount(mantissa));
    const auto fraction = static_cast<std::int32_t>(__builtin_popcount(mantissa & (0u - pointIn)));

    // The exponent part, worked out whether there is one or not, then kept or not: its letter at
    // `end`, a sign after it perhaps, then its digits (at most 4 taken; more leave the text to
    // VAL's loop, which counts them). "D", "d", "E" and "e": with 0x20 set, "d" or "e", 0 or 1
    // above "d".
    const __m128i folded =
        _mm_sub_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('d'));
    const std::uint32_t letter = MaskBits(_mm_cmplt_epu8_mask(folded, _mm_set1_epi8(2)));
    const std::uint32_t hasLetter = (letter >> end) & 1;
    const std::uint32_t expSign = (sign >> (end + 1)) & 1;
    const std::uint32_t expMinus = (minus >> (end + 1)) & 1;
    const std::uint32_t at = end + 1 + expSign; // 1 .. 17: here end < count <= 16
    const std::uint32_t width = TrailingZeros(~digit >> at);
    // The bytes from `at` on, from the digits' values in two general registers, taken out
    // beside the masks' work (a shift of the 16 bytes: fewer cycles after `at` is known than
    // a compress, whose mask would go to a mask register first); the exponent's digits are
    // the first `width`. Moved up to end at byte 3, zeros below (all move out where there is
    // none; a shift for a width above 4 is kept in range, and that text is left).
    const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(values));
    const auto high = static_cast<std::uint64_t>(_mm_extract_epi64(values, 1));
    const unsigned __int128 window = (static_cast<unsigned __int128>(high) << 64) | low;
    // (At 16 or 17 there is no exponent digit, width is 0, and the shift is kept in range.)
    const auto from = static_cast<std::uint64_t>(window >> ((8 * at) & 127));
    std::uint32_t e = static_cast<std::uint32_t>(from << ((32 - 8 * width) & 63));
    e = e * 10 + (e >> 8); // pairs in bytes 0 and 2
    // The pair in byte 0 times 100 plus the one in byte 2, in bits 16 to 31 of one product.
    const std::uint32_t magnitude = ((e & 0x00FF00FF) * 0x00640001) >> 16;
    const std::uint32_t x = ((magnitude ^ (0u - expMinus)) + expMinus) & (0u - hasLetter);
    const std::int32_t k = static_cast<std::int32_t>(x) - fraction;

    const std::uint64_t v =
        Digits16(_mm_maskz_compress_epi8(static_cast<__mmask16>(mantissa), values));
    const bool longExponent = (hasLetter & static_cast<std::uint32_t>(width > 4)) != 0;
    const bool beyond = static_cast<std::uint32_t>(k + kLargestPower) > 2 * kLargestPower;
    return finish(ShortParts{v, k, digits - 16, negative, longExponent || beyond});
}

// 1 / 5^t modulo 2^64, 0 <= t <= 16 (5^t is odd): Newton's steps x (2 - a x), each doubling
// the bits that are right, from x = a, right in 3.
consteval std::array<std::uint64_t, 17> InversePowers5() {
    std::array<std::uint64_t, 17> inverses{};
    std::uint64_t power = 1;
    for (std::size_t t = 0; t < inverses.size(); ++t) {
        std::uint64_t x = power;
        for (int step = 0; step < 5; ++step) x *= 2 - power * x;
        inverses[t] = x;
        power *= 5;
    }
    return inverses;
}
inline constexpr std::array<std::uint64_t, 17> kInverses5 = InversePowers5();

// V / 10^t for V a multiple of 10^t: the 2^t by a shift, the 5^t by its inverse (exact, so the
// product modulo 2^64 is the quotient).
inline std::uint64_t WithoutZeros(std::uint64_t v, std::int32_t t) {
    return (v >> t) * kInverses5[static_cast<std::size_t>(t)];
}

// M x 10^k as V x 10^(k + scale), scale = digits - 16 (V = M x 10^-scale): the same value,
// so the same rounding, where k + scale is in the powers' table. There the rounding's proof
// holds as for M (nearest_extended.h): the powers of 5 that V has more than M cancel, and the
// fraction the product must tell from one half has the denominator 5^-k, as it has for M.
// Where k + scale is below the table (few digits and a small power), M itself would be needed:
// the text is left, to the longer reading.
[[gnu::always_inline]] inline bool ScaledInTable(const ShortParts& parts) {
    return parts.k + parts.scale >= -kLargestPower;
}
} // namespace

VALBENCH_AVX512 Decimal ShortDecimalAvx512(const unsigned char* text, std::size_t count) {
    return ReadShort(text, count, [](const ShortParts& parts) {
        Decimal result{Decimal::kZero, parts.negative, 0, 0};
        // A text with no significant digit is zero, whatever its exponent; the rest that leave
        // go to VAL (the long reading decides those).
        if (parts.v == 0 && !parts.leave) return result;
        if (parts.leave) {
            result.kind = Decimal::kLeftToVal;
            return result;
        }
        // M: V without the zeros the weights added, as the portable reading gives it.
        const std::uint64_t m = WithoutZeros(parts.v, -parts.scale);
        result.kind = Decimal::kNumber;
        result.k = parts.k;
        result.m = m;
        return result;
    });
}

VALBENCH_AVX512 long double ShortValueAvx512(const char* data, std::size_t count,
                                             long double (*longer)(const char*, std::size_t)) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    if (!InShortAvx512(p, count)) [[unlikely]] {
        return longer(data, count);
    }
    return ReadShort(p, count, [=](const ShortParts& parts) {
        if (parts.leave || !ScaledInTable(parts)) [[unlikely]] {
            return longer(data, count);
        }
        if (parts.v == 0) [[unlikely]] {
            return parts.negative ? -0.0L : 0.0L;
        }
        return NonzeroValue(NearestExtended(parts.v, parts.k + parts.scale, parts.negative),
                            FullPrecision());
    });
}

} // namespace valbench::engine
