// Decimal digits read a word at a time. A word holds 8 (or 4) text bytes loaded little-endian, so
// byte i of the word is character i of the text and the first character is the most significant
// digit.
//
// VAL reads its digits in groups with these: a group costs a few word operations whatever its
// digits are, and the number being formed waits one multiply-add per group instead of one per
// digit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace valbench {

inline std::uint64_t LoadEight(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// Whether all eight bytes are digits. A byte below "0" borrows into its top bit; one above "9"
// carries into it with 0x46 added. Only a byte that is no digit borrows from or carries into the
// next one, so that cannot change the answer.
inline bool AllDigits(std::uint64_t word) {
    return (((word + 0x4646464646464646ull) | (word - 0x3030303030303030ull)) &
            0x8080808080808080ull) == 0;
}

// The value of eight digits.
inline std::uint32_t EightDigitValue(std::uint64_t word) {
    std::uint64_t v = word - 0x3030303030303030ull;
    v = v * 10 + (v >> 8); // pairs of digits in every other byte
    v = (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) +
         (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
        32; // the four pairs weighted by 10^6, 10^4, 10^2, 1
    return static_cast<std::uint32_t>(v);
}

// Whether all four bytes are digits, as AllDigits does it for eight.
inline bool FourDigits(std::uint32_t word) {
    return (((word + 0x46464646u) | (word - 0x30303030u)) & 0x80808080u) == 0;
}

// The value of four digits.
inline std::uint32_t FourDigitValue(std::uint32_t word) {
    std::uint32_t v = word - 0x30303030u;
    v = v * 10 + (v >> 8); // pairs in bytes 0 and 2
    return (v & 0xFF) * 100 + ((v >> 16) & 0xFF);
}

// 4 to 8 bytes that are all digits, as their value: the bytes become one word, digits
// right-aligned behind "0" fill. Two overlapping 4-byte loads stay inside the text. false, and
// `value` unset, when any byte is no digit.
inline bool EightDigits(const unsigned char* p, std::size_t n, std::uint32_t& value) {
    std::uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    // Byte i of the word is character i of "0...0d1...dn"; the overlap holds equal bytes.
    const std::uint64_t fill = n == 8 ? 0 : 0x3030303030303030ull >> (8 * n);
    const std::uint64_t word =
        (std::uint64_t{tail} << 32) | (std::uint64_t{head} << (8 * (8 - n))) | fill;
    if (!AllDigits(word)) return false;
    value = EightDigitValue(word);
    return true;
}

} // namespace valbench
