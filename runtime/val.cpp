#include "val.h"

#include <cstdint>
#include <cstring>

#include "digit_words.h"
#include "pow10.h"

namespace valbench {

namespace {

// ---- the decimal scan ----

constexpr std::int32_t kSignificantDigits = 18; // M holds at most 10^18 - 1
constexpr std::int32_t kExponentLimit = 9999;   // the exponent part saturates here
constexpr std::int32_t kOverflowExponent = 4933;
constexpr std::int32_t kSmallestPower = -4932;   // 10^4932 is the largest finite power of ten
constexpr long double kOverflowValue = 0x1p127L; // what a too-large number gives

// Space, TAB and LF; not CR. One compare settles every byte above the space.
inline bool IsBlank(unsigned char ch) {
    constexpr std::uint64_t kBlanks = (1ull << ' ') | (1ull << '\t') | (1ull << '\n');
    return ch <= ' ' && ((kBlanks >> ch) & 1) != 0;
}

inline std::uint32_t DecimalDigit(unsigned char ch) {
    return ch - std::uint32_t{'0'};
}

inline bool IsExponentLetter(unsigned char ch) {
    return ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd';
}

// An optional "+" or "-" at p, taken: whether it was "-".
inline bool TakeSign(const unsigned char*& p, const unsigned char* end) {
    if (p < end && (*p == '+' || *p == '-')) return *p++ == '-';
    return false;
}

// The value is 0.D1 D2 ... Dd * 10^(point + x), with M the first 18 digits, truncated.
//
// The counts are as wide as an address, so texts of any length read as their mathematical
// value: 2^31 digits are not a negative count, and a long run of zeros stays a run of zeros.
//
// `p` is just after the sign.
[[gnu::noinline]] long double ScanDecimalRest(const unsigned char* p, const unsigned char* end,
                                              bool negative) {
    bool sawDigit = false;
    std::ptrdiff_t d = 0;
    std::uint64_t m = 0; // the first 18 significant digits
    std::ptrdiff_t point = 0;
    bool sawPoint = false;
    for (; p < end; ++p) {
        // Eight significant digits at once, when all of them go into M or none does: the same
        // counts and the same M as one at a time.
        if (d > 0 && end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (AllDigits(word) && (d + 8 <= kSignificantDigits || d >= kSignificantDigits)) {
                if (d < kSignificantDigits) m = m * 100000000 + EightDigitValue(word);
                d += 8;
                p += 7;
                continue;
            }
        }
        const std::uint32_t digit = DecimalDigit(*p);
        if (digit <= 9) {
            sawDigit = true;
            if (d == 0 && digit == 0) { // a leading zero is not significant
                if (sawPoint) --point;
                continue;
            }
            ++d;
            if (d <= kSignificantDigits) m = m * 10 + digit;
        } else if (*p == '.' && !sawPoint) {
            sawPoint = true;
            point = d;
        } else {
            break;
        }
    }

    long double magnitude = 0.0L;
    if (sawDigit) {
        if (!sawPoint) point = d;

        std::int32_t x = 0;
        if (p < end && IsExponentLetter(*p)) {
            ++p;
            const bool negativeExponent = TakeSign(p, end);
            for (; p < end; ++p) {
                const std::uint32_t digit = DecimalDigit(*p);
                if (digit > 9) break;
                x = x * 10 + static_cast<std::int32_t>(digit);
                if (x > kExponentLimit) x = kExponentLimit;
            }
            if (negativeExponent) x = -x;
        }

        if (d > 0) {
            const std::int64_t e = std::int64_t{point} + x;
            if (e >= kOverflowExponent) {
                magnitude = kOverflowValue;
            } else if (e > -kOverflowExponent) {
                const std::int32_t kept =
                    d < kSignificantDigits ? static_cast<std::int32_t>(d) : kSignificantDigits;
                const auto k = static_cast<std::int32_t>(e - kept);
                magnitude = static_cast<long double>(static_cast<std::int64_t>(m)); // exact
                // One power and one rounding. Only k < -4932 takes two: 10^-k lies beyond the
                // 80-bit range there, so M is first divided by the exact 10^(-k-4932) (at most
                // 10^18, since E >= -4932 and at most 18 digits are kept), then by 10^4932.
                // That way "1.0E-4932" reads as "1E-4932" does instead of as zero.
                if (k > 0) {
                    magnitude = magnitude * ScaleByPow10(1.0L, k);
                } else if (k < 0 && k >= kSmallestPower) {
                    magnitude = magnitude / ScaleByPow10(1.0L, -k);
                } else if (k < kSmallestPower) {
                    magnitude = magnitude / ScaleByPow10(1.0L, kSmallestPower - k);
                    magnitude = magnitude / ScaleByPow10(1.0L, -kSmallestPower);
                }
            }
        }
    }
    // Last, for every result: "-", "-0" and "-1E-5000" give negative zero.
    return negative ? -magnitude : magnitude;
}

// The digits at p appended to m and counted, p left after them: false when that makes more
// than kSignificantDigits. Eight or four digits at once where the text has them: their value
// is formed apart from m, so m itself waits one multiply-add per group instead of one per digit.
// The two groups of eight that 18 digits allow are written out rather than looped: as a loop,
// GCC keeps the word constants in saved registers and the common path measured slower.
//
// kBounded: the bytes are the caller's own, with nothing known past `end`, so no byte there is
// read (the public API's texts); otherwise the text lies in a block with its zero byte after it.
template <bool kBounded>
[[gnu::always_inline]] inline bool TakeDigits(const unsigned char*& p, const unsigned char* end,
                                              std::uint64_t& m, std::int32_t& count) {
    if (end - p >= 8 && AllDigits(LoadEight(p))) {
        if (count > kSignificantDigits - 8) return false;
        m = m * 100000000 + EightDigitValue(LoadEight(p));
        count += 8;
        p += 8;
        if (end - p >= 8 && AllDigits(LoadEight(p))) {
            if (count > kSignificantDigits - 8) return false;
            m = m * 100000000 + EightDigitValue(LoadEight(p));
            count += 8;
            p += 8; // 16 digits at least: four more would be too many, and the check below says so
        }
    }
    if (end - p >= 4) {
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        if (FourDigits(word)) {
            if (count > kSignificantDigits - 4) return false;
            m = m * 10000 + FourDigitValue(word);
            count += 4;
            p += 4;
        }
    }
    // At most three digits are left before a byte that is no digit: a fourth would have made
    // the four above. So m cannot wrap before the count is checked once, after them. The zero
    // byte after the text stops this loop as any other byte that is no digit does; more than
    // three means the bytes ran on past the text's count (see below), and it is refused.
    const unsigned char* const before = p;
    std::uint32_t digit;
    for (; (!kBounded || p != end) && (digit = DecimalDigit(*p)) <= 9; ++p) m = m * 10 + digit;
    if (p - before > 3) return false;
    count += static_cast<std::int32_t>(p - before);
    return count <= kSignificantDigits;
}

// Every text VAL reads is laid out as a block (text_block.h), with a zero byte after its last
// one. The scans of the short decimals stop at that zero as at any other byte that is no digit,
// point or exponent letter, so they need not compare with `end` at every byte: once, at the end,
// they check that the text ended there. That check also refuses a text whose bytes run on past
// its count (the library cuts the count of a text beyond 4 GiB to 32 bits) instead of reading
// them as part of the number; the general scan then reads it within its count.
//
// The short decimals most numbers are, from their first significant digit or point: at most 18
// digits in all, integer ones and after a point, then perhaps an exponent of at most four
// digits, ending the text, with k = exponent - fraction digits among the exact powers. M is
// then every digit, and the one step by the exact power gives the bits the general scan's one
// step gives: the same M, the same k, the same operation. false, with nothing decided, for any
// other text.
template <bool kBounded>
inline bool ShortDecimal(const unsigned char* p, const unsigned char* end, long double& magnitude) {
    // The byte at q, when a bounded scan may read it.
    auto at = [end](const unsigned char* q) -> unsigned char {
        return kBounded && q == end ? 0 : *q;
    };
    std::uint64_t m = 0;
    std::int32_t count = 0; // digits in m, leading zeros after the point included
    if (!TakeDigits<kBounded>(p, end, m, count)) return false;
    std::int32_t k = 0;
    if (p != end) { // a whole number is done
        if (*p == '.') {
            ++p;
            const std::int32_t whole = count;
            if (!TakeDigits<kBounded>(p, end, m, count)) return false;
            k = whole - count;
        }
        if (IsExponentLetter(at(p))) {
            ++p;
            const bool negativeExponent = at(p) == '-';
            if (negativeExponent || at(p) == '+') ++p;
            std::int32_t x = 0;
            std::uint32_t digit;
            // At most four digits: a fifth stays unread, and the check below refuses the text.
            for (int taken = 0; taken < 4 && (digit = DecimalDigit(at(p))) <= 9; ++taken, ++p) {
                x = x * 10 + static_cast<std::int32_t>(digit);
            }
            k += negativeExponent ? -x : x;
        }
        if (p != end) return false;
    }
    if (k < -kLargestExactPower || k > kLargestExactPower) return false;
    magnitude = static_cast<long double>(static_cast<std::int64_t>(m)); // exact: m < 10^18
    if (k != 0) magnitude = ScaleByPow10(magnitude, k); // one operation by an exact power
    return true;
}

// ---- the radix scan ----

struct RadixPrefix {
    char letter;
    std::uint32_t radix;
    std::uint32_t bitsPerDigit;
};

constexpr RadixPrefix RadixPrefixTable[8] = {
    {'B', 2, 1}, {'b', 2, 1}, {'H', 16, 4}, {'h', 16, 4},
    {'O', 8, 3}, {'o', 8, 3}, {'Q', 8, 3},  {'q', 8, 3},
};

// The digit's value with a to z folded to upper case, A = 10; 255 for a byte that is no digit.
inline std::uint32_t RadixDigit(unsigned char ch) {
    if (ch >= '0' && ch <= '9') return ch - std::uint32_t{'0'};
    if (ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - 'a' + 'A');
    if (ch >= 'A' && ch <= 'Z') return ch - std::uint32_t{'A'} + 10;
    return 255;
}

enum class Suffix { kNone, kPercent, kAmpersand, kDoubleAmpersand, kQuestion };

// p is just after the "&".
[[gnu::noinline]] long double ScanRadix(const unsigned char* p, const unsigned char* end) {
    std::uint32_t radix = 8;
    std::uint32_t bits = 3;
    if (p < end) {
        for (const RadixPrefix& prefix : RadixPrefixTable) {
            if (*p == static_cast<unsigned char>(prefix.letter)) {
                radix = prefix.radix;
                bits = prefix.bitsPerDigit;
                ++p;
                break;
            }
        }
    }

    std::uint64_t u = 0;
    bool anyDigit = false;
    bool firstZero = false;
    bool overflow = false;
    for (; p < end; ++p) {
        const std::uint32_t digit = RadixDigit(*p);
        if (digit >= radix) break;
        if (!anyDigit) firstZero = digit == 0;
        anyDigit = true;
        if ((u >> (64 - bits)) != 0) overflow = true; // a 1 bit would leave the top
        u = (u << bits) | digit;
    }
    if (!anyDigit || overflow) return 0.0L;

    Suffix suffix = Suffix::kNone;
    if (p < end) {
        if (*p == '%') suffix = Suffix::kPercent;
        if (*p == '?') suffix = Suffix::kQuestion;
        if (*p == '&') {
            suffix = (p + 1 < end && p[1] == '&') ? Suffix::kDoubleAmpersand : Suffix::kAmpersand;
        }
    }

    std::int64_t value;
    if (suffix == Suffix::kQuestion) {
        value = u < (std::uint64_t{1} << 63) ? static_cast<std::int64_t>(u) : 0;
    } else if (firstZero || u >= (std::uint64_t{1} << 32)) {
        value = static_cast<std::int64_t>(u); // two's complement
    } else if (suffix == Suffix::kDoubleAmpersand) {
        value = static_cast<std::int64_t>(u);
    } else if (u >= (std::uint64_t{1} << 16)) {
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
    } else if (suffix == Suffix::kAmpersand) {
        value = static_cast<std::int64_t>(u);
    } else {
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
    }
    return static_cast<long double>(value);
}

} // namespace

namespace {

// Everything VAL reads: blanks, then the radix or the decimal scan. For the decimal one: sign
// and leading zeros; a whole number of 4 to 8 significant digits that ends the text (k = 0: the
// only floating-point step is the conversion of M), in one go; then the short decimals; then
// the general scan. A first byte from 1 to 9 leaves no blank, radix, sign or leading zero to
// look for, and not the whole number VAL has read already.
template <bool kBounded>
[[gnu::noinline]] long double ValOfText(const unsigned char* p, const unsigned char* end) {
    bool negative = false;
    const unsigned char* afterSign = p;
    if (!(p < end && DecimalDigit(*p) - 1 <= 8)) {
        while (p < end && IsBlank(*p)) ++p;
        if (p < end && *p == '&') return ScanRadix(p + 1, end);
        negative = TakeSign(p, end);
        afterSign = p;
        while (p < end && *p == '0') ++p;
        long double magnitude;
        if (ShortWholeNumber(p, static_cast<std::size_t>(end - p), magnitude)) {
            return negative ? -magnitude : magnitude;
        }
    }
    long double magnitude;
    if (ShortDecimal<kBounded>(p, end, magnitude)) return negative ? -magnitude : magnitude;
    return ScanDecimalRest(afterSign, end, negative);
}

// An owned text is freed once it has been read.
[[gnu::noinline]] long double ValOfOwnedText(HandleWord word, TextView text) {
    const long double result = ValOfText<false>(text.data, text.data + text.count);
    TextRelease(word);
    return result;
}

} // namespace

// The case the benchmark times first: a text of 4 to 8 bytes, all digits, which the scans read
// as a whole number (no blank, sign or point to skip, k = 0), so its value is its integer. Every
// other text goes to ValOfText with a jump, not a call. The slot is popped first: the text stays
// where it is until it has been read, and only an owned one is freed after that.
long double VAL(TempStack& stack) {
    const HandleWord word = PopWord(stack);
    const TextView text = ReadWord(word);
    long double whole;
    if (ShortWholeNumber(text.data, static_cast<std::uint32_t>(text.count), whole)) {
        TextRelease(word);
        return whole;
    }
    if (static_cast<std::intptr_t>(word) > 0) return ValOfOwnedText(word, text);
    return ValOfText<false>(text.data, text.data + text.count);
}

long double ValOfBytes(const char* data, std::size_t count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    long double whole;
    if (ShortWholeNumber(bytes, count, whole)) return whole;
    return ValOfText<true>(bytes, bytes + count);
}

} // namespace valbench
