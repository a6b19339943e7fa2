// Number-to-text formatting: an 80-bit value rounded to N significant digits, trailing zeros
// dropped, written in plain positional form when it fits N digits and in exponent form otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text.h"

namespace valbench {

inline constexpr std::int32_t kMaxDigits = 18;

// The digit count of the benchmark's report, which valconv and the lab write numbers with too.
inline constexpr std::int32_t kReportDigits = 15;

// 10^0 .. 10^18: every power of ten below 2^63, exact in 64 bits.
inline constexpr std::uint64_t kTenToThe[19] = {1,
                                                10,
                                                100,
                                                1000,
                                                10000,
                                                100000,
                                                1000000,
                                                10000000,
                                                100000000,
                                                1000000000,
                                                10000000000,
                                                100000000000,
                                                1000000000000,
                                                10000000000000,
                                                100000000000000,
                                                1000000000000000,
                                                10000000000000000,
                                                100000000000000000,
                                                1000000000000000000};

// Bit 31 of the options word keeps the blank in the sign position of a non-negative result.
inline constexpr std::uint32_t kKeepBlank = 0x80000000u;

// The value rounded to N significant digits: 0.d1 d2 ... dN * 10^exponent. exponent lies in
// -4931 .. 4933, or is 999 for an infinity. d1 is "0" only in the zero record.
struct DigitRecord {
    bool negative;
    char digits[kMaxDigits];
    std::int32_t exponent;
};

// N must be 1 .. 18.
DigitRecord FloatToDigits(long double value, std::int32_t n);

// FloatToDigits's last steps: the record of the 18-digit integer 10^17 <= i < 10^18 with the
// decimal exponent d (the value is about i x 10^(d - 17)) rounded to N digits by digit N + 1.
DigitRecord RoundedDigits(bool negative, std::int64_t i, std::int32_t d, std::int32_t n);

// The digit count NumToText uses for the one it is given: 0, and 18 or more compared unsigned
// (so every negative count), mean 18.
inline std::int32_t ClampDigits(std::int32_t n) {
    return n == 0 || static_cast<std::uint32_t>(n) >= static_cast<std::uint32_t>(kMaxDigits)
               ? kMaxDigits
               : n;
}

// Pushes a new owned text on `stack`: the value written with N significant digits (0, and 18 or
// more compared unsigned, mean 18) and a sign position, "-" or a blank, the blank dropped unless
// `options` has kKeepBlank. If no storage can be had, the empty text is pushed and error 7 is
// recorded.
void NumToText(TempStack& stack, long double value, std::int32_t n, std::uint32_t options);

// Room for NumToChars's text and the places it writes before it.
inline constexpr std::size_t kNumTextRoom = 17 + 32;

// The text NumToText pushes, written into `buffer` instead of a new block: a view of it there.
// It needs no storage, so it cannot fail.
std::string_view NumToChars(long double value, std::int32_t n, std::uint32_t options,
                            char (&buffer)[kNumTextRoom]);

// NumToChars's layout of a record made for N digits (N already clamped), into `buffer`.
std::string_view DigitsChars(const DigitRecord& record, std::int32_t n, std::uint32_t options,
                             char (&buffer)[kNumTextRoom]);

// NumToChars's text for a nonzero whole number of at most N digits (after the clamping of N), in
// integer arithmetic alone: no x87 operation, so no setting is needed and no flag raised. The
// empty view for every other value.
std::string_view WholeNumberChars(long double value, std::int32_t n, std::uint32_t options,
                                  char (&buffer)[kNumTextRoom]);

// The same by the defined steps alone (FloatToDigits, then the layout), without the shortcut
// NumToText takes for whole numbers of at most N digits. For tests that show both agree.
void NumToTextBySteps(TempStack& stack, long double value, std::int32_t n, std::uint32_t options);

} // namespace valbench
