// The texts of at most 16 bytes that begin with a sign, a digit or a point, read from one
// 16-byte window held in two registers: every byte is classified at once, and the parts (whole
// digits, point, fraction, exponent) are found from bit masks, not by walking the bytes, so no
// step waits for a load that waits for the step before it, and no branch depends on how long a
// part is. On cold texts a branch mispredicted costs more than the whole reading.
//
// Sixteen bytes hold at most 16 digits, so M is every digit (leading zeros add nothing) and no
// digit is truncated; the value is M x 10^(x - f) with f the digits after the point and x the
// exponent part, the same k VAL finds from its counts.
#pragma once

#include <cstdint>

#include "bounded_bytes.h"
#include "decimal_scan.h"
#include "pow5_table.h"
#include "wide_int.h"

namespace valbench::engine {

inline constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7Full;
inline constexpr std::uint64_t kTopBits = 0x8080808080808080ull;

// 0x80 in each byte that is no digit, exactly per byte: b ^ "0" is below 10 for a digit, and
// adding 0x76 to its low seven bits cannot carry out of the byte.
inline std::uint64_t ExactNonDigits(std::uint64_t word) {
    const std::uint64_t y = word ^ kZeroBytes;
    return (((y & kLowSevenBits) + 0x7676767676767676ull) | y) & kTopBits;
}

// The top bit of byte i as bit i: each flag lands on its own bit of the product's top byte.
inline std::uint32_t ByteFlags(std::uint64_t flags) {
    return static_cast<std::uint32_t>(((flags >> 7) * 0x0102040810204080ull) >> 56);
}

// All ones when the condition holds, else zero: for choosing without a branch where the
// compiler would otherwise branch on data no predictor learns.
inline std::uint32_t Mask32(bool condition) {
    return 0u - static_cast<std::uint32_t>(condition);
}
inline std::uint64_t Mask64(bool condition) {
    return std::uint64_t{0} - static_cast<std::uint64_t>(condition);
}

// The low s bits, 0 <= s <= 64.
inline std::uint64_t LowBits(std::uint32_t s) {
    return ((std::uint64_t{1} << (s & 63)) - 1) | Mask64(s >= 64);
}

// The window shifted down by s bits, 0 <= s < 128, and up.
inline Window ShiftDown(const Window& w, std::uint32_t s) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 v = ((static_cast<unsigned __int128>(w.high) << 64) | w.low) >> s;
    return Window{static_cast<std::uint64_t>(v), static_cast<std::uint64_t>(v >> 64)};
#else
    if (s >= 64) return Window{w.high >> (s - 64), 0};
    if (s == 0) return w;
    return Window{(w.low >> s) | (w.high << (64 - s)), w.high >> s};
#endif
}

inline Window ShiftUp(const Window& w, std::uint32_t s) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 v = ((static_cast<unsigned __int128>(w.high) << 64) | w.low) << s;
    return Window{static_cast<std::uint64_t>(v), static_cast<std::uint64_t>(v >> 64)};
#else
    if (s >= 64) return Window{0, w.low << (s - 64)};
    if (s == 0) return w;
    return Window{w.low << s, (w.high << s) | (w.low >> (64 - s))};
#endif
}

// Byte i of the window, 0 for i >= 16 (i <= 31).
inline std::uint32_t ByteAt(const Window& w, std::uint32_t i) {
    const std::uint32_t byte = static_cast<std::uint32_t>(ShiftDown(w, 8 * (i & 15)).low & 0xFF);
    return byte & Mask32(i < 16);
}

// The lowest set bit at or above i.
inline std::uint32_t NextAt(std::uint32_t mask, std::uint32_t i) {
    return static_cast<std::uint32_t>(TrailingZeros(mask >> i)) + i;
}

// VAL's reading of a text of at most 16 bytes whose first byte is no blank and no "&".
inline Decimal ShortDecimal(const Window& w) {
    Decimal result{Decimal::kZero, false, 0, 0};
    const std::uint32_t first = static_cast<std::uint32_t>(w.low & 0xFF);
    const bool sign = first == '+' || first == '-';
    result.negative = first == '-';
    const std::uint32_t start = sign ? 1 : 0;
    // Bit i: byte i is no digit. Every bit from 16 up is set, so each search below ends.
    const std::uint32_t others =
        ByteFlags(ExactNonDigits(w.low)) | (ByteFlags(ExactNonDigits(w.high)) << 8) | ~0xFFFFu;

    const std::uint32_t wholeEnd = NextAt(others, start);
    const bool point = ByteAt(w, wholeEnd) == '.';
    const std::uint32_t end =
        wholeEnd + ((NextAt(others, wholeEnd + 1) - wholeEnd) & Mask32(point));
    const std::uint32_t fraction = end - wholeEnd - (point ? 1 : 0);
    const std::uint32_t digits = wholeEnd - start + fraction;
    if (digits == 0) return result; // no digit: zero, with the sign

    // The exponent part, worked out whether there is one or not, and then kept or not: at most
    // four digits here (five or more may saturate, and VAL's own loop counts them).
    const std::uint32_t letter = ByteAt(w, end) | 0x20;
    const bool exponent = letter == 'e' || letter == 'd';
    const std::uint32_t exponentSign = ByteAt(w, end + 1);
    const bool negativeExponent = exponentSign == '-';
    const std::uint32_t at = end + 1 + (negativeExponent || exponentSign == '+' ? 1 : 0);
    const std::uint32_t count = NextAt(others, at) - at;
    if (exponent && count > 4) {
        result.kind = Decimal::kLeftToVal;
        return result;
    }
    // The first `count` bytes at `at` right-aligned behind "0" fill, as DigitsValue does it.
    const std::uint64_t field = ShiftDown(w, 8 * (at & 15)).low << (8 * (7 - (count & 7))) << 8;
    const std::uint64_t fill = kZeroBytes >> (8 * (count & 7));
    std::int32_t x = static_cast<std::int32_t>(DigitsValue(field | fill, 8));
    x = static_cast<std::int32_t>(
        ((static_cast<std::uint32_t>(x) ^ Mask32(negativeExponent)) + (negativeExponent ? 1 : 0)) &
        Mask32(exponent));

    const std::int32_t k = x - static_cast<std::int32_t>(fraction);
    if (k < -kLargestPower || k > kLargestPower) {
        result.kind = Decimal::kLeftToVal;
        return result;
    }

    // The digits side by side: the bytes from the point on moved down one over it (with no
    // point, only bytes past the digits move), the sign made a "0". Bytes 0 .. last - 1 are
    // then all digits; moved up to end at byte 15, with "0" below them, they are M's 16 digits.
    const Window after = ShiftDown(w, 8);
    const std::uint32_t s = 8 * wholeEnd; // 0 .. 128
    const std::uint64_t keepLow = LowBits(s);
    const std::uint64_t keepHigh = LowBits(s - 64) & Mask64(s > 64);
    Window squeezed{(w.low & keepLow) | (after.low & ~keepLow),
                    (w.high & keepHigh) | (after.high & ~keepHigh)};
    squeezed.low = (squeezed.low & ~(std::uint64_t{0xFF} & Mask64(sign))) | ('0' & Mask64(sign));
    const std::uint32_t last = digits + start; // 1 .. 16
    const std::uint32_t up = 8 * (16 - last);  // 0 .. 120
    const Window aligned = ShiftUp(squeezed, up);
    const std::uint64_t fillLow = kZeroBytes & LowBits(up);
    const std::uint64_t fillHigh = kZeroBytes & LowBits(up - 64) & Mask64(up > 64);
    const std::uint64_t m = std::uint64_t{DigitsValue(aligned.low | fillLow, 8)} * 100000000 +
                            DigitsValue(aligned.high | fillHigh, 8);
    if (m == 0) return result; // all zeros
    result.kind = Decimal::kNumber;
    result.k = k;
    result.m = m;
    return result;
}

} // namespace valbench::engine
