// The decimal texts most numbers are, read the portable way: one byte at a time with a branch
// each, eight at a time where a run of digits has them, and nothing computed that the text does
// not need. Where the same shape of text comes again and again the branches are learnt and the
// reading is a short chain of multiply-adds. (A branch-free reading of 16-byte windows in plain
// integer words was tried: it cost more on hot texts and on the cold corpora alike, for its
// many more instructions; the AVX-512 path is that reading in fewer, short_decimal_avx512.cpp.)
//
// It takes the texts of at most 18 digits in all (leading zeros included, so that M is every
// digit and none is truncated) and an exponent of at most four digits, and leaves every other
// text to the word-by-word scan (decimal_scan.h), which counts VAL's significant digits.
#pragma once

#include <cstdint>

#include "bounded_bytes.h"
#include "decimal_scan.h"
#include "pow5_table.h"

namespace valbench::engine {

// The run of digits at p appended to m and counted in n, p left after it; eight at a time
// while eight remain, then byte by byte.
inline void TakeRun(const unsigned char*& p, const unsigned char* end, std::uint64_t& m,
                    std::uint32_t& n) {
    while (end - p >= 8) {
        const std::uint64_t word = LoadEight(p);
        if (NonDigits(word) != 0) break;
        if (n > 10) { // more than 18 in all: the caller gives up on the text
            n += 8;
            return;
        }
        m = m * 100000000 + DigitsValue(word, 8);
        n += 8;
        p += 8;
    }
    std::uint32_t digit;
    while (p != end && (digit = *p - std::uint32_t{'0'}) <= 9) {
        m = m * 10 + digit;
        ++n;
        ++p;
        if (n > 18) return; // m holds 19 digits at most; the caller gives up
    }
}

// kLeftToVal also where the text is merely long for this reading: the caller then tries the
// word-by-word scan.
inline Decimal ByteScan(const unsigned char* p, const unsigned char* end, bool& tooLong) {
    Decimal result{Decimal::kZero, false, 0, 0};
    tooLong = false;
    if (p != end && (*p == '-' || *p == '+')) result.negative = *p++ == '-';
    std::uint64_t m = 0;
    std::uint32_t n = 0;
    TakeRun(p, end, m, n);
    std::uint32_t fraction = 0;
    if (p != end && *p == '.') {
        ++p;
        const std::uint32_t whole = n;
        TakeRun(p, end, m, n);
        fraction = n - whole;
    }
    if (n > 18) {
        tooLong = true;
        result.kind = Decimal::kLeftToVal;
        return result;
    }
    if (m == 0) return result; // no digit, or only zeros: zero with the sign

    std::int32_t k = -static_cast<std::int32_t>(fraction);
    if (p != end && ((*p | 0x20) == 'e' || (*p | 0x20) == 'd')) { // E, e, D or d
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '-' || *p == '+')) negativeExponent = *p++ == '-';
        std::int32_t x = 0;
        int count = 0;
        std::uint32_t digit;
        for (; p != end && (digit = *p - std::uint32_t{'0'}) <= 9; ++p) {
            if (++count > 4) { // five digits may saturate: VAL's own loop counts them
                tooLong = true;
                result.kind = Decimal::kLeftToVal;
                return result;
            }
            x = x * 10 + static_cast<std::int32_t>(digit);
        }
        k += negativeExponent ? -x : x;
    }
    return ExactPower(result, m, k);
}

} // namespace valbench::engine
