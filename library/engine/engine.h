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

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "nearest_extended.h"

namespace valbench::engine {

// What the engine makes of a text: VAL's bits, or kLeftToVal in place of the sign and exponent
// word. Two words, so that it comes back in registers.
struct Reading {
    std::uint64_t significand;
    std::uint32_t signExponent;
};
inline constexpr std::uint32_t kLeftToVal = 0x10000;

// The bits VAL gives for the `count` bytes at `data`, or kLeftToVal. Reads no byte outside the
// text.
Reading Read(const char* data, std::size_t count);

// The same as a flag and Extended bits.
inline bool ReadDecimal(const char* data, std::size_t count, Extended& bits) {
    const Reading r = Read(data, count);
    bits = Extended{static_cast<std::uint16_t>(r.signExponent), r.significand};
    return r.signExponent != kLeftToVal;
}

// The bits as a long double, in st(0) where a long double is returned. Loading the 80-bit image
// from memory just written stalls: no store is forwarded to an 80-bit load, which then waits
// for the stores to reach the cache, and in a loop of calls that cost more than the reading
// (about 45 of 90 ticks). So the value is built in the unit from loads that are forwarded: the
// significand as a signed 64-bit integer (FILD, exact), plus 2^64, times the power of two of the
// exponent with the sign (a double). Both steps are exact and raise no flag, as long as the
// caller's precision is the full 64 bits (its control word is read, never changed); under a
// shorter precision they would round, and the image is loaded instead.
inline long double ToLongDouble(Reading bits) {
    if (bits.significand == 0) return (bits.signExponent & 0x8000) != 0 ? -0.0L : 0.0L;
    std::uint16_t control;
    asm volatile("fnstcw %0" : "=m"(control));
    if ((control & 0x0300) == 0x0300) {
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

// How the texts are read: the portable way (byte_scan.h, then decimal_scan.h: the default on
// every processor, and the only path of the 32-bit build) or, for texts of at most 16 bytes,
// with AVX-512 (F, BW, VL, VBMI2; short_decimal_avx512.cpp) where CPUID finds it. Both give the
// same results and take the same texts; engine.cpp says why the default is the portable one.
enum class Path : std::uint8_t { kPortable, kAvx512 };

Path PathInUse();
// Whether this processor and system can take the AVX-512 path (CPUID and XGETBV; always false
// in a 32-bit build).
bool Avx512PathAvailable();
// Makes the engine use `path` from now on, for tests: kAvx512 only where it is available.
// Returns whether it was taken.
bool UsePath(Path path);

} // namespace valbench::engine
