// valbench: the run-time's conversions as plain functions, plain values in and out.
//
// Each function gives exactly what the run-time routine of the same name gives, bit for bit:
// val is VAL (the 80-bit extended value of a decimal or "&H"/"&O"/"&B" radix text), vall, valf
// and val64 are the counted-text converters VALL, VALF and VAL64, vorn is Vorn, num_to_text is
// NumToText. They run under the x87 setting the run-time relies on (round to nearest even,
// 64-bit significand, exceptions masked): each call loads it and gives the caller's setting
// back before it returns, so they work whatever the calling program set.
//
// Texts are bytes: zero bytes inside a std::string_view are read like any other byte (vorn
// alone stops at the first zero). Nothing here keeps state between calls, and calls from
// different threads do not interfere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "valbench/version.h"

namespace valbench {

// The x87 80-bit extended format as two plain numbers: sign (bit 15) and exponent (bias 16383),
// and the 64-bit significand with its explicit integer bit. 27959 is {0x400D, 0xDA6E000000000000}.
struct extended_bits {
    std::uint16_t sign_exponent;
    std::uint64_t significand;
    friend bool operator==(const extended_bits&, const extended_bits&) = default;
};

// The longest beginning of `text` that forms a decimal number (sign, digits with at most one
// point, an exponent after E, e, D or d; blanks before it skipped) or, after "&", a radix number;
// the rest is ignored. Never fails: a text that begins with no number gives 0. Significant
// digits after the 18th are truncated, a too large number gives 2^127 and a too small one zero.
long double val(std::string_view text);

// Decimal digits of `text` as a 32-bit integer, wrapping on overflow; a minus sign counts while
// the value is still 0, a point ends the number, every other byte is skipped. Never fails.
std::int32_t vall(std::string_view text);
// The same scan as a 32-bit float, with the digits after a point as a fraction.
float valf(std::string_view text);
// The same scan as a 64-bit integer; out of range it gives -2^63 and stays there.
std::int64_t val64(std::string_view text);

// Like vall, on a zero-terminated text, and a minus sign anywhere before the point counts.
// `text` must not be null.
std::int32_t vorn(const char* text);

// The digit count of the benchmark's report: num_to_text's default.
inline constexpr int report_digits = 15;

// The value as decimal text rounded to `digits` significant digits (1 to 17; 0, 18 or more and
// negative counts mean 18): plain digits when they fit, otherwise the exponent form. The first
// character is "-" for a negative value, otherwise a blank, which `keep_blank` = false drops.
// When the run-time cannot get storage for the text the result is the empty string (and
// std::bad_alloc may come from std::string itself).
std::string num_to_text(long double value, int digits = report_digits, bool keep_blank = true);

extended_bits to_bits(long double value);
long double from_bits(extended_bits bits);

// The library's version, "1.0.0": the same as VALBENCH_VERSION_STRING of the header.
const char* version();

} // namespace valbench
