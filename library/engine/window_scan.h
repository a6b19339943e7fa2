// The decimal texts of 4 to 15 bytes, read as one 16-byte window held in two words (one word
// for up to 7): no branch per byte and none on the lengths of the parts. A cold column of numbers
// of mixed lengths costs a byte loop a mispredicted branch at the end of each run of digits (about
// 15 cycles each); here the runs' ends are found from bit masks, and only the shape's rare parts
// (the point, the exponent) take a branch, which a column of one shape learns.
//
// The window is the text with zero bytes past its end (a zero is no digit, point, sign or
// letter, so it ends every part as the text's end does); a text of at most 15 bytes leaves at
// least its last byte zero, so every part ends inside it. A sign is read as a leading "0",
// which adds nothing to M; the point is taken out by moving the bytes above it down one. Then
// the digits before the first other byte are all of M (at most 14, none truncated) and the
// value is M x 10^(x - f), f the digits after the point and x the exponent part: the same M
// and k as VAL's scan finds, whose leading zeros add nothing to M and whose trailing zeros it
// counts too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bounded_bytes.h"
#include "decimal_scan.h"
#include "pow5_table.h"
#include "wide_int.h"

namespace valbench::engine {

inline constexpr std::size_t kWindowTexts = 15; // the longest text read this way

// Byte i of the text at bits 8i: bytes 0-7 in `low`, 8-15 in `high`.
struct Window {
    std::uint64_t low;
    std::uint64_t high;
};

// The `count` bytes at p, 8 <= count <= 15, with zeros after them, reading nothing else: two
// overlapping words. (Shorter texts are read in one word, ScanWord and ScanTiny.)
inline Window LoadWindow(const unsigned char* p, std::size_t count) {
    const std::uint64_t tail = LoadEight(p + count - 8);          // bytes count-8 .. count-1
    const unsigned shift = 8 * static_cast<unsigned>(16 - count); // 8 .. 64
    return Window{LoadEight(p), (tail >> (shift - 8)) >> 8};
}

// 0x80 in exactly the bytes that are no digit: "0" to "9" are 0 to 9 after the XOR, and a byte
// of 10 or more reaches 0x80 with 0x76 added (its low seven bits, so no byte carries into the
// next) or had it already.
inline std::uint64_t NotDigits(std::uint64_t word) {
    const std::uint64_t t = word ^ kZeroBytes;
    return (((t & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | t) & 0x8080808080808080ull;
}

// The place of the first byte that is no digit, where `high`'s flags hold one.
inline std::uint32_t FirstNotDigit(std::uint64_t lowFlags, std::uint64_t highFlags) {
    return lowFlags != 0 ? static_cast<std::uint32_t>(TrailingZeros(lowFlags)) >> 3
                         : 8 + (static_cast<std::uint32_t>(TrailingZeros(highFlags)) >> 3);
}

// Byte i, 0 <= i <= 15.
inline std::uint32_t ByteAt(const Window& w, std::uint32_t i) {
    const std::uint64_t word = i < 8 ? w.low : w.high;
    return static_cast<std::uint32_t>(word >> (8 * (i & 7))) & 0xFF;
}

// The eight bytes from byte i on, 1 <= i <= 15, zeros past the window.
inline std::uint64_t EightFrom(const Window& w, std::uint32_t i) {
    if (i >= 8) return w.high >> (8 * (i - 8));
    const unsigned shift = 8 * i;
    return (w.low >> shift) | (w.high << (64 - shift));
}

// The value of an eight-digit word, its first digit (in byte 0) the most significant, each
// byte a digit's value: pairs, then quads and the whole in one step (decimal_scan.h).
inline std::uint32_t EightDigitsValue(std::uint64_t v) {
    v = v * 10 + (v >> 8); // pairs in bytes 0, 2, 4 and 6
    v = (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) +
         (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
        32;
    return static_cast<std::uint32_t>(v);
}

// The exponent part's value from its eight bytes after the letter (sign and digits, zeros past
// the text); false where it has five digits or more, which may saturate: VAL's own loop counts
// them.
[[gnu::always_inline]] inline bool ExponentPart(std::uint64_t bytes, std::int32_t& x) {
    const std::uint32_t sign = bytes & 0xFF;
    const bool signed_ = sign == '-' || sign == '+';
    bytes = signed_ ? bytes >> 8 : bytes;
    const std::uint64_t flags = NotDigits(bytes);
    const std::uint32_t width =
        flags == 0 ? 8 : static_cast<std::uint32_t>(TrailingZeros(flags)) >> 3;
    if (width > 4) return false;
    // Its digits' values moved to the top of four bytes, zeros below: then two steps.
    const std::uint64_t keep = (std::uint64_t{1} << (8 * width)) - 1;
    std::uint64_t e = ((bytes & keep) - (kZeroBytes & keep)) << (8 * (4 - width));
    e = e * 10 + (e >> 8); // pairs in bytes 0 and 2
    x = static_cast<std::int32_t>((e & 0xFF) * 100 + ((e >> 16) & 0xFF));
    x = sign == '-' ? -x : x;
    return true;
}

// The decimal of M, the exponent part x and the digits after the point.
[[gnu::always_inline]] inline Decimal Finish(Decimal result, std::uint64_t m, std::int32_t x,
                                             std::uint32_t fraction) {
    if (m == 0) return result; // only zeros: zero, whatever the exponent, with the sign
    return ExactPower(result, m, x - static_cast<std::int32_t>(fraction));
}

// The same reading for 1 to 7 bytes, in one word (its last byte a zero).
[[gnu::always_inline]] inline Decimal ScanWord(const unsigned char* p, std::size_t count) {
    Decimal result{Decimal::kZero, false, 0, 0};
    std::uint64_t w = LoadShort(p, count);
    const std::uint32_t first = w & 0xFF;
    result.negative = first == '-';
    w = first == '-' || first == '+' ? (w & ~std::uint64_t{0xFF}) | '0' : w;

    const std::uint32_t mantissaEnd = static_cast<std::uint32_t>(TrailingZeros(NotDigits(w))) >> 3;
    if (mantissaEnd == count) { // digits to the end, after a sign perhaps: a whole number
        return Finish(result, EightDigitsValue((w - kZeroBytes) << (8 * (8 - count))), 0, 0);
    }
    std::uint32_t end = mantissaEnd;
    std::uint32_t fraction = 0;
    if (((w >> (8 * mantissaEnd)) & 0xFF) == '.') {
        const std::uint64_t keep = (std::uint64_t{1} << (8 * mantissaEnd)) - 1;
        w = (w & keep) | ((w >> 8) & ~keep);
        end = static_cast<std::uint32_t>(TrailingZeros(NotDigits(w))) >> 3;
        fraction = end - mantissaEnd;
    }
    std::int32_t x = 0;
    const std::uint32_t letter = ((w >> (8 * end)) & 0xFF) | 0x20;
    if (letter == 'e' || letter == 'd') { // E, e, D or d; at most 6 bytes follow
        if (!ExponentPart((w >> 8) >> (8 * end), x)) {
            result.kind = Decimal::kLeftToVal;
            return result;
        }
    }
    if (end == 0) return result; // no digit at all
    // M: the first `end` bytes' digits, moved to the top of the word (the bytes past them leave
    // it), so that its 8 places are M's digits with zeros before them.
    return Finish(result, EightDigitsValue((w - kZeroBytes) << (8 * (8 - end))), x, fraction);
}

// VAL's reading of the 1 to kWindowTexts bytes at p, whose first is no blank and no "&";
// kLeftToVal where this reading cannot say (an exponent of five digits or more, or a power
// beyond the exact ones): the word-by-word scan decides those.
[[gnu::always_inline]] inline Decimal ScanTwoWords(Window w) {
    Decimal result{Decimal::kZero, false, 0, 0};
    const std::uint32_t first = w.low & 0xFF;
    result.negative = first == '-';
    const std::uint64_t signZero = (w.low & ~std::uint64_t{0xFF}) | '0';
    w.low = first == '-' || first == '+' ? signZero : w.low;

    std::uint64_t lowFlags = NotDigits(w.low), highFlags = NotDigits(w.high);
    const std::uint32_t mantissaEnd = FirstNotDigit(lowFlags, highFlags);
    std::uint32_t end = mantissaEnd;
    std::uint32_t fraction = 0;
    if (ByteAt(w, mantissaEnd) == '.') {
        // The bytes above the point one down, over it; the top byte becomes a zero.
        const unsigned shift = 8 * (mantissaEnd & 7);
        const std::uint64_t keep = (std::uint64_t{1} << shift) - 1;
        const std::uint64_t downLow = (w.low >> 8) | (w.high << 56), downHigh = w.high >> 8;
        if (mantissaEnd < 8) {
            w.low = (w.low & keep) | (downLow & ~keep);
            w.high = downHigh;
        } else {
            w.high = (w.high & keep) | (downHigh & ~keep);
        }
        lowFlags = NotDigits(w.low);
        highFlags = NotDigits(w.high);
        end = FirstNotDigit(lowFlags, highFlags);
        fraction = end - mantissaEnd;
    }

    std::int32_t x = 0;
    const std::uint32_t letter = ByteAt(w, end) | 0x20;
    if (letter == 'e' || letter == 'd') { // E, e, D or d
        // At most 14: the window's last byte is a zero.
        if (!ExponentPart(EightFrom(w, end + 1), x)) {
            result.kind = Decimal::kLeftToVal;
            return result;
        }
    }

    // M: the first `end` bytes' digits, moved to the top of the window (the bytes past them
    // leave it), so that the window's 16 places are M's digits with zeros before them.
    if (end == 0) return result; // no digit at all
    std::uint64_t low = w.low - kZeroBytes, high = w.high - kZeroBytes;
    const unsigned up = 8 * (16 - end); // 16 .. 120
    if (up >= 64) {
        high = low << (up - 64);
        low = 0;
    } else {
        high = (high << up) | (low >> (64 - up));
        low <<= up;
    }
    return Finish(result, std::uint64_t{EightDigitsValue(low)} * 100000000 + EightDigitsValue(high),
                  x, fraction);
}

// 1 to 3 bytes: a byte loop. Its chain is a few cycles, where the masks' is some 50 (two
// passes over the flags, the point taken out, the digits aligned), and hot texts this short
// (hot "0.1": 21 against 37 ticks a call) pay the chain more than cold ones pay the loop's
// branches. An exponent letter leaves the text to the longer scan.
[[gnu::always_inline]] inline Decimal ScanTiny(const unsigned char* p, std::size_t count) {
    const unsigned char* const end = p + count;
    Decimal result{Decimal::kZero, false, 0, 0};
    if (*p == '-' || *p == '+') result.negative = *p++ == '-';
    std::uint64_t m = 0;
    std::uint32_t fraction = 0, point = 0;
    for (; p != end; ++p) {
        const std::uint32_t digit = *p - std::uint32_t{'0'};
        if (digit <= 9) {
            m = m * 10 + digit;
            fraction += point;
        } else if (*p == '.' && point == 0) {
            point = 1;
        } else if ((*p | 0x20) == 'e' || (*p | 0x20) == 'd') {
            result.kind = Decimal::kLeftToVal;
            return result;
        } else {
            break;
        }
    }
    return Finish(result, m, 0, fraction);
}

[[gnu::always_inline]] inline Decimal ScanWindow(const unsigned char* p, std::size_t count) {
    if (count < 4) return ScanTiny(p, count);
    if (count < 8) return ScanWord(p, count);
    return ScanTwoWords(LoadWindow(p, count));
}

} // namespace valbench::engine
