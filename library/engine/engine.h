// The library's own engine: VAL's bits for the decimal texts most numbers are, computed in
// integer arithmetic, so that it reads and changes nothing of the x87 state; every other text
// is left to the run-time's VAL.
//
// It takes a text when its significant digits (the first 18, truncated as VAL truncates them)
// times 10^k with |k| <= 27 is its value: there VAL's one multiplication or division by the exact
// power rounds once, to nearest with ties to even, and the engine's integer rounding gives that
// value. Texts without a significant digit are zero with their sign. Radix texts, exponents of
// eight digits or more and every other power go to VAL.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "decimal_scan.h"
#include "nearest_extended.h"
#include "window_scan.h"

namespace valbench::engine {

// What the engine makes of a text: VAL's bits, or kLeftToVal in place of the sign and exponent
// word. Two words, so that it comes back in registers.
struct Reading {
    std::uint64_t significand;
    std::uint32_t signExponent;
};
inline constexpr std::uint32_t kLeftToVal = 0x10000;

// How the texts are read: the portable way (window_scan.h for texts of up to 15 bytes, then
// byte_scan.h and decimal_scan.h: the only path of the 32-bit build and of a processor without
// the wide instructions) or, for texts of at most 16 bytes, with AVX-512 and the instructions
// short_decimal_avx512.h names, the default where CPUID finds them all. Both give the same
// results and take the same texts; engine.cpp says why the default is the AVX-512 one.
enum class Path : std::uint8_t { kPortable, kAvx512 };

// Whether the AVX-512 path is in use: a flag tested once a text (by val, and by ReadText for the
// texts val's own readings and a column's leave), a branch that always goes the same way, where
// a call through a pointer would keep the portable reading from being inlined. Neither way is
// the unlikely one: the flag is set wherever the processor has the instructions. (val_many's
// column path is chosen apart, ColumnPathInUse.)
extern std::atomic<bool> gAvx512InUse;

// What the window does not take: longer texts, blanks before the number, radix texts and the
// rare parts (an exponent of five digits or more, a power beyond the exact ones), read word by
// word; and the texts of the AVX-512 path.
Decimal ReadLonger(const char* data, std::size_t count);
Decimal ReadAvx512(const char* data, std::size_t count);

// Whether the window reads the text (window_scan.h): 1 to kWindowTexts bytes, the first no blank
// and no "&".
inline bool InWindow(const unsigned char* p, std::size_t count) {
    return count - 1 < kWindowTexts && p[0] > ' ' && p[0] != '&';
}

// Whether the AVX-512 reading of one text takes it (short_decimal_avx512.h): 1 to 16 bytes, the
// first no blank and no "&".
inline bool InShortAvx512(const unsigned char* p, std::size_t count) {
    return count - 1 < 16 && p[0] > ' ' && p[0] != '&';
}

// VAL's reading of the `count` bytes at `data` as M and k, or kLeftToVal. Reads no byte outside
// the text. (The library's entries take the window's result and ReadLonger's apart, each to its
// own value: where the two meet in one Decimal, the compiler builds it in a spilled word from a
// byte stored and a word loaded, a store no load can take from, about 30 ticks a text.)
[[gnu::always_inline]] inline Decimal ReadPortable(const char* data, std::size_t count) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    if (InWindow(p, count)) {
        const Decimal decimal = ScanWindow(p, count);
        if (decimal.kind != Decimal::kLeftToVal) return decimal;
    }
    return ReadLonger(data, count);
}

[[gnu::always_inline]] inline Decimal ReadText(const char* data, std::size_t count) {
    if (gAvx512InUse.load(std::memory_order_relaxed)) {
        return ReadAvx512(data, count);
    }
    return ReadPortable(data, count);
}

inline Reading ToReading(const Decimal& decimal) {
    if (decimal.kind == Decimal::kNumber) {
        const Extended bits = NearestExtended(decimal.m, decimal.k, decimal.negative);
        return Reading{bits.significand, bits.signExponent};
    }
    if (decimal.kind == Decimal::kZero) return Reading{0, decimal.negative ? 0x8000u : 0u};
    return Reading{0, kLeftToVal};
}

// The bits VAL gives for the `count` bytes at `data`, or kLeftToVal, on the path in use.
inline Reading Read(const char* data, std::size_t count) {
    return ToReading(ReadText(data, count));
}

// The same as a flag and Extended bits.
inline bool ReadDecimal(const char* data, std::size_t count, Extended& bits) {
    const Reading r = Read(data, count);
    bits = Extended{static_cast<std::uint16_t>(r.signExponent), r.significand};
    return r.signExponent != kLeftToVal;
}

// A nonzero value's bits as a long double, in st(0) where a long double is returned. Loading the
// 80-bit image from memory just written stalls: no store is forwarded to an 80-bit load, which then
// waits for the stores to reach the cache, and in a loop of calls that cost more than the reading
// (about 45 of 90 ticks). So the value is built in the unit from loads that are forwarded: the
// significand as a signed 64-bit integer (FILD, exact), plus 2^64, times the power of two of the
// exponent with the sign (a double). Both steps are exact and raise no flag, as long as the
// caller's precision is the full 64 bits (its control word is read, never changed); under a
// shorter precision they would round, and the image is loaded instead.
inline long double NonzeroValue(Extended bits, bool fullPrecision) {
    if (fullPrecision) {
        const auto integer = static_cast<std::int64_t>(bits.significand); // - 2^64 + significand
        const std::int32_t exponent =
            static_cast<std::int32_t>(bits.signExponent & 0x7FFF) - kExponentBias - 63;
        const std::uint64_t scaleBits =
            (std::uint64_t{bits.signExponent & 0x8000u} << 48) |
            (static_cast<std::uint64_t>(exponent + 1023) << 52); // within a double's range
        double scale;
        std::memcpy(&scale, &scaleBits, 8);
        static constexpr float kTwoTo64 = 0x1p64f;
        long double value;
        asm("fildll %[integer]\n\t"
            "fadds %[two64]\n\t"
            "fmull %[scale]"
            : "=&t"(value)
            : [integer] "m"(integer), [two64] "m"(kTwoTo64), [scale] "m"(scale));
        return value;
    }
    const struct {
        std::uint64_t significand;
        std::uint64_t signExponent;
    } image{bits.significand, bits.signExponent};
    static_assert(sizeof image >= sizeof(long double));
    long double value;
    std::memcpy(&value, &image, sizeof value);
    return value;
}

// Whether the caller's control word sets the full 64-bit precision (read, never changed).
inline bool FullPrecision() {
    std::uint16_t control;
    asm volatile("fnstcw %0" : "=m"(control));
    return (control & 0x0300) == 0x0300;
}

// The value of a decimal the engine took (kNumber or kZero). A whole number below 2^63 is one
// FILD, exact under every control word (the precision applies to arithmetic, not to loads), so
// the control word is read only for the others; `fullPrecision` gives it, read once by a caller
// that converts many.
template <class FullPrecisionRead>
[[gnu::always_inline]] inline long double DecimalValue(const Decimal& decimal,
                                                       FullPrecisionRead fullPrecision) {
    if (decimal.kind == Decimal::kZero) return decimal.negative ? -0.0L : 0.0L;
    if (decimal.k == 0) {
        const auto whole = static_cast<std::int64_t>(decimal.m); // below 10^18
        return static_cast<long double>(decimal.negative ? -whole : whole);
    }
    return NonzeroValue(NearestExtended(decimal.m, decimal.k, decimal.negative), fullPrecision());
}

// The same value written where it is kept, as its 80-bit pattern in integer stores: no x87
// operation at all, so no load, no rounding and no control word to read. The ten bytes a long
// double holds (the padding after them, as FSTP leaves it, untouched). For a column, whose
// values the caller reads later: loaded at once, the pattern would wait for the stores.
[[gnu::always_inline]] inline void StoreDecimal(const Decimal& decimal, long double* to) {
    Extended bits{static_cast<std::uint16_t>(decimal.negative ? 0x8000 : 0), 0};
    if (decimal.kind == Decimal::kNumber) {
        bits = NearestExtended(decimal.m, decimal.k, decimal.negative);
    }
    auto* bytes = reinterpret_cast<unsigned char*>(to);
    std::memcpy(bytes, &bits.significand, 8);
    std::memcpy(bytes + 8, &bits.signExponent, 2);
}

// How val_many reads a column: kLanes texts side by side with SSSE3 and SSE4.1 (lane_decimal.h),
// their bytes in plain loads or, with AVX-512 BW and VL, one masked load each; or text by text
// the portable way (the 32-bit build's only path, and a processor's without SSSE3 and SSE4.1).
// The default is the first of kAvx512, kSsse3 and kPortable that CPUID finds; all three give
// the same bits and leave the same texts to VAL.
enum class ColumnPath : std::uint8_t { kPortable, kSsse3, kAvx512 };
ColumnPath ColumnPathInUse();
bool ColumnPathAvailable(ColumnPath path);
// Makes val_many read on `path` from now on, for tests and the lab: only where it is available.
// Returns whether it was taken.
bool UseColumnPath(ColumnPath path);

// texts[0..count) read into values as val gives them, on the column path in use, up to the first
// text the engine leaves to VAL; returns how many it read.
std::size_t ReadColumn(const std::string_view* texts, std::size_t count, long double* values);

Path PathInUse();
// Whether this processor and system can take the AVX-512 path (CPUID and XGETBV; always false
// in a 32-bit build).
bool Avx512PathAvailable();
// Makes the engine use `path` from now on, for tests: kAvx512 only where it is available.
// Returns whether it was taken.
bool UsePath(Path path);

} // namespace valbench::engine
