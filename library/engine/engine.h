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

// The bits as a long double. Both words are stored whole, side by side, and loaded as one: a
// load made of one word's store and a part of another's is forwarded from the stores, where one
// that overlaps three (a zero, then the two fields) waits for them to reach the cache.
inline long double ToLongDouble(Reading bits) {
    const struct {
        std::uint64_t significand;
        std::uint64_t signExponent;
    } image{bits.significand, bits.signExponent};
    static_assert(sizeof image >= sizeof(long double));
    long double value;
    std::memcpy(&value, &image, sizeof value);
    return value;
}

// How the texts are read: the portable way (byte_scan.h, then decimal_scan.h: every processor,
// and the only path of the 32-bit build) or, for texts of at most 16 bytes, with AVX-512 (F, BW,
// VL, VBMI2; short_decimal_avx512.cpp), chosen by CPUID when the library is loaded. Both give
// the same results and take the same texts.
enum class Path : std::uint8_t { kPortable, kAvx512 };

Path PathInUse();
// Whether this processor and system can take the AVX-512 path (always false in a 32-bit build).
bool Avx512PathAvailable();
// Makes the engine use `path` from now on, for tests: kAvx512 only where it is available.
// Returns whether it was taken.
bool UsePath(Path path);

} // namespace valbench::engine
