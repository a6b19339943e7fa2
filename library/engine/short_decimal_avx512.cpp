// The decimal texts of at most 16 bytes read with AVX-512 (F, BW, VL and VBMI2) and no branch
// on their shape: one masked load reads the text and nothing past it (a masked-off byte is
// neither read nor able to fault), one compare per class of byte gives its mask, the parts are
// found from the masks, the mantissa's digits are gathered side by side past the point with
// one compress and moved to the top with one expand, and four multiply-adds combine 16 digits
// into two 8-digit halves.
//
// Sixteen bytes hold at most 16 digits, so M is every digit (leading zeros add nothing) and no
// digit is truncated; the value is M x 10^(x - f) with f the digits after the point and x the
// exponent part, the same k VAL finds from its counts.
//
// Only this function is compiled for those instructions; what it calls is inlined into it, and
// engine.cpp calls it only where CPUID says the processor and system have them.
#include <immintrin.h>

#include "short_decimal_avx512.h"

#include "pow5_table.h"
#include "wide_int.h"

namespace valbench::engine {

namespace {

// All ones when the condition holds, else zero: for choosing without a branch.
inline std::uint32_t Mask32(bool condition) {
    return 0u - static_cast<std::uint32_t>(condition);
}

// The lowest set bit at or above i (the mask has a bit set there or above).
inline std::uint32_t NextAt(std::uint32_t mask, std::uint32_t i) {
    return static_cast<std::uint32_t>(TrailingZeros(mask >> i)) + i;
}

} // namespace

__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt"))) Decimal
ShortDecimalAvx512(const unsigned char* text, std::size_t count) {
    Decimal result{Decimal::kZero, false, 0, 0};
    const auto live = static_cast<__mmask16>((std::uint32_t{1} << count) - 1); // count <= 16
    const __m128i bytes = _mm_maskz_loadu_epi8(live, text);
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const std::uint32_t digitBits = _mm_cmplt_epu8_mask(values, _mm_set1_epi8(10));
    const std::uint32_t others = ~digitBits; // bytes past the text, and every bit from 16 up
    const std::uint32_t points = _mm_cmpeq_epi8_mask(bytes, _mm_set1_epi8('.'));
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const std::uint32_t letters = _mm_cmpeq_epi8_mask(folded, _mm_set1_epi8('e')) |
                                  _mm_cmpeq_epi8_mask(folded, _mm_set1_epi8('d'));
    const std::uint32_t minus = _mm_cmpeq_epi8_mask(bytes, _mm_set1_epi8('-'));
    const std::uint32_t signs = minus | _mm_cmpeq_epi8_mask(bytes, _mm_set1_epi8('+'));

    const std::uint32_t start = signs & 1;
    result.negative = (minus & 1) != 0;
    // The mantissa ends at the first byte that is neither a digit nor the first point; the
    // point, if it lies before that end, is then the one the mantissa has. Found side by side,
    // not one after the other: on a hot text the reading is as fast as its longest chain.
    const std::uint32_t firstPoint = points & (0u - points);
    const std::uint32_t end = NextAt(others & ~firstPoint, start);
    const bool point = (firstPoint & ((std::uint32_t{1} << end) - 1)) != 0;
    const std::uint32_t fraction =
        (end - 1 - static_cast<std::uint32_t>(TrailingZeros(firstPoint | 0x10000u))) &
        Mask32(point);
    const std::uint32_t digits = end - start - (point ? 1 : 0);
    if (digits == 0) return result; // no digit: zero, with the sign

    // The exponent part, worked out whether there is one or not, then kept or not; its digits
    // run from one byte or two after the letter, both found at once.
    const bool exponent = ((letters >> end) & 1) != 0;
    const bool negativeExponent = ((minus >> (end + 1)) & 1) != 0;
    const bool exponentSign = ((signs >> (end + 1)) & 1) != 0;
    const std::uint32_t unsignedWidth = NextAt(others, end + 1) - (end + 1);
    const std::uint32_t signedWidth = NextAt(others, end + 2) - (end + 2);
    const std::uint32_t at = end + 1 + (exponentSign ? 1 : 0);
    const std::uint32_t width = exponentSign ? signedWidth : unsignedWidth;
    if (exponent && width > 4) { // five digits or more may saturate: VAL's own loop counts them
        result.kind = Decimal::kLeftToVal;
        return result;
    }
    // Its digits at the bottom of a word, then moved up to end at byte 3 (two shifts: all four
    // bytes move out when there is none).
    const std::uint32_t w = width & Mask32(width <= 4);
    const std::uint32_t exponentBits =
        digitBits & ((std::uint32_t{1} << (at + w)) - 1) & ~((std::uint32_t{1} << at) - 1);
    std::uint32_t e = static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(_mm_maskz_compress_epi8(static_cast<__mmask16>(exponentBits), values)));
    e = (e << (4 * (4 - w))) << (4 * (4 - w));
    e = e * 10 + (e >> 8); // pairs in bytes 0 and 2
    std::int32_t x = static_cast<std::int32_t>((e & 0xFF) * 100 + ((e >> 16) & 0xFF));
    x = static_cast<std::int32_t>(
        ((static_cast<std::uint32_t>(x) ^ Mask32(negativeExponent)) + (negativeExponent ? 1 : 0)) &
        Mask32(exponent));

    const std::int32_t k = x - static_cast<std::int32_t>(fraction);
    if (k < -kLargestPower || k > kLargestPower) {
        result.kind = Decimal::kLeftToVal;
        return result;
    }

    // The mantissa's digits: those in [start, end), which skips only the point. Gathered at the
    // bottom, then spread to the top `digits` bytes, zeros below: the 16 digits of M.
    const std::uint32_t mantissaBits =
        digitBits & ((std::uint32_t{1} << end) - 1) & ~((std::uint32_t{1} << start) - 1);
    const __m128i gathered = _mm_maskz_compress_epi8(static_cast<__mmask16>(mantissaBits), values);
    const auto top = static_cast<__mmask16>(~((std::uint32_t{1} << (16 - digits)) - 1));
    const __m128i aligned = _mm_maskz_expand_epi8(top, gathered);
    const __m128i pairs = _mm_maddubs_epi16(aligned, _mm_set1_epi16(0x010A)); // 10, 1
    const __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));  // 100, 1
    const __m128i packed = _mm_packus_epi32(quads, quads);
    const __m128i halves = _mm_madd_epi16(packed, _mm_set1_epi32(0x00012710)); // 10000, 1
    const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves));
    const std::uint64_t m = (both & 0xFFFFFFFF) * 100000000 + (both >> 32);
    if (m == 0) return result; // all zeros
    result.kind = Decimal::kNumber;
    result.k = k;
    result.m = m;
    return result;
}

} // namespace valbench::engine
