// valbench: the run-time's conversions as plain functions, plain values in and out. C++17.
//
// Each function gives exactly what the run-time routine of the same name gives, bit for bit:
// val is VAL (the 80-bit extended value of a decimal or "&H"/"&O"/"&B" radix text), vall, valf
// and val64 are the counted-text converters VALL, VALF and VAL64, vorn is Vorn, num_to_text is
// NumToText. They run under the x87 setting the run-time relies on (round to nearest even,
// 64-bit significand, exceptions masked) whatever the calling program set, and give the caller
// its x87 state back: its control word, and its exception flags as they were, with none of the
// ones the run-time's own operations raised. A caller that unmasked x87 exceptions sees no trap
// from them.
//
// Texts are bytes, read where they are: zero bytes inside a std::string_view are read like any
// other byte (vorn alone stops at the first zero), texts of any length are read whole, and
// nothing is copied or allocated. Nothing here keeps state between calls, and calls from
// different threads do not interfere.
#pragma once

// The interface is C++17 (texts are std::string_view): an older standard gets this
// one line rather than a page of errors from inside the header.
#if __cplusplus < 201703L
#error "valbench.h needs C++17 or later: compile with -std=c++17 (or link valbench::valbench)"
#else

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "valbench/version.h"

// Every value here is the x87 80-bit extended format; a build that makes long double anything
// else (-mlong-double-64, -mlong-double-128, another processor) would get wrong bits silently.
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && sizeof(long double) >= 10,
              "valbench needs long double to be the x87 80-bit extended format");

#if defined(VALBENCH_SHARED) && defined(_WIN32)
#if defined(VALBENCH_BUILDING_LIBRARY)
#define VALBENCH_API __declspec(dllexport)
#else
#define VALBENCH_API __declspec(dllimport)
#endif
#elif defined(VALBENCH_BUILDING_LIBRARY)
#define VALBENCH_API __attribute__((visibility("default")))
#else
#define VALBENCH_API
#endif

namespace valbench {

// The x87 80-bit extended format as two plain numbers: sign (bit 15) and exponent (bias 16383),
// and the 64-bit significand with its explicit integer bit. 27959 is {0x400D, 0xDA6E000000000000}.
struct extended_bits {
    std::uint16_t sign_exponent;
    std::uint64_t significand;
};

inline bool operator==(const extended_bits& a, const extended_bits& b) {
    return a.sign_exponent == b.sign_exponent && a.significand == b.significand;
}
inline bool operator!=(const extended_bits& a, const extended_bits& b) {
    return !(a == b);
}

// The longest beginning of `text` that forms a decimal number (sign, digits with at most one
// point, an exponent after E, e, D or d; blanks before it skipped) or, after "&", a radix number;
// the rest is ignored. Never fails: a text that begins with no number gives 0. Significant
// digits after the 18th are truncated, a too large number gives 2^127 and a too small one zero.
VALBENCH_API long double val(std::string_view text);

// val of each of `count` texts into `values[0..count)`, exactly as val gives each: for a column
// of numbers. Most texts are read with no x87 instruction at all; for those left to VAL, the x87
// setting is made once and the caller's state given back once, which costs more than the
// conversion of a short text does.
VALBENCH_API void val_many(const std::string_view* texts, std::size_t count, long double* values);

// val of each of `count` fixed-width records into `values[0..count)`: record i is the `width`
// bytes at `records + i * stride` (a stride may be negative, or wider than a record), its text
// padded with zero bytes after it, as a C char array or a numpy "S" array holds one. A zero byte
// is part of no number, so each value is val of the record's text with or without its padding;
// a record is read whole where that is cheaper than finding the padding's start.
VALBENCH_API void val_records(const char* records, std::size_t width, std::ptrdiff_t stride,
                              std::size_t count, long double* values);

// Decimal digits of `text` as a 32-bit integer, wrapping on overflow; a minus sign counts while
// the value is still 0, a point ends the number, every other byte is skipped. Never fails.
VALBENCH_API std::int32_t vall(std::string_view text);
// The same scan as a 32-bit float, with the digits after a point as a fraction once the value is
// not zero (a point before any nonzero digit is skipped like any other byte: "0.5" gives 5).
VALBENCH_API float valf(std::string_view text);
// The same scan as a 64-bit integer; out of range it gives -2^63 and stays there.
VALBENCH_API std::int64_t val64(std::string_view text);

// Like vall, on a zero-terminated text, and a minus sign anywhere before the point counts.
// `text` must not be null.
VALBENCH_API std::int32_t vorn(const char* text);

// The digit count of the benchmark's report: num_to_text's default.
inline constexpr int report_digits = 15;

// The value as decimal text rounded to `digits` significant digits (1 to 17; 0, 18 or more and
// negative counts mean 18): plain digits when they fit, otherwise the exponent form. The first
// character is "-" for a negative value, otherwise a blank, which `keep_blank` = false drops.
// Only std::string itself can fail (std::bad_alloc).
VALBENCH_API std::string num_to_text(long double value, int digits = report_digits,
                                     bool keep_blank = true);

VALBENCH_API extended_bits to_bits(long double value);
VALBENCH_API long double from_bits(extended_bits bits);

// The library's version: the same as VALBENCH_VERSION_STRING of the header it was built with.
VALBENCH_API const char* version();

} // namespace valbench

#endif // C++17
