// The x87 unit as the run-time uses it: the 80-bit extended format, the control word, the whole
// state image, and the few instructions whose rounding the numeric routines depend on.
//
// Every numeric routine of the run-time computes on `long double` and relies on the standing
// control word: round to nearest with ties to even, 64-bit significand, all exceptions masked.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit extended format");
static_assert(sizeof(long double) >= 10);

namespace x87 {

// Round to nearest even, 64-bit significand, all six exceptions masked.
inline constexpr std::uint16_t kStandingControlWord = 0x133F;
// The same with rounding toward zero.
inline constexpr std::uint16_t kTruncatingControlWord = 0x1F3F;

inline void LoadControlWord(std::uint16_t word) {
    asm volatile("fldcw %0" : : "m"(word));
}

inline std::uint16_t ReadControlWord() {
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

inline void LoadStandingControlWord() {
    LoadControlWord(kStandingControlWord);
}

// The bits of the control word that mean something: infinity control, rounding, precision and
// the six exception masks. Bit 6 is reserved and reads back as 1 on current processors.
inline constexpr std::uint16_t kControlWordBits = 0x1F3F;

// The settings in force, comparable with the words loaded above.
inline std::uint16_t ControlWordInForce() {
    return ReadControlWord() & kControlWordBits;
}

// The FSAVE image: environment and the eight registers, 108 bytes in both 32- and 64-bit mode.
struct State {
    unsigned char image[108];
};

// Saves the whole state and resets the unit to its defaults, as FSAVE does.
inline void SaveState(State& state) {
    asm volatile("fnsave %0" : "=m"(state.image) : : "memory");
}

inline void RestoreState(const State& state) {
    asm volatile("frstor %0" : : "m"(state.image) : "memory");
}

// ---- the 80-bit pattern ----

// Sign and exponent (sign in bit 15, exponent with bias 16383) and the 64-bit significand with
// its explicit integer bit.
struct Bits {
    std::uint16_t signExponent;
    std::uint64_t significand;

    friend bool operator==(const Bits&, const Bits&) = default;
};

inline long double FromBits(std::uint16_t signExponent, std::uint64_t significand) {
    long double value = 0; // clears the padding beyond the 10 bytes
    std::memcpy(&value, &significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &signExponent, 2);
    return value;
}

inline long double FromBits(Bits bits) {
    return FromBits(bits.signExponent, bits.significand);
}

inline Bits ToBits(long double value) {
    Bits bits;
    std::memcpy(&bits.significand, &value, 8);
    std::memcpy(&bits.signExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    return bits;
}

// ---- rounding under the control word in force ----

// FRNDINT: the integer nearest to x under the current rounding mode.
inline long double RoundToIntegral(long double x) {
    asm("frndint" : "+t"(x));
    return x;
}

// dividend / divisor, rounded to an integer toward zero, as an 80-bit value. One asm statement
// fixes the order the optimizer may not change: load the truncating control word, divide,
// round to an integer (both under truncation), load the standing word again. Loading the two
// integers is exact under any mode.
inline long double TruncatedQuotient(std::int64_t dividend, std::int32_t divisor) {
    long double quotient;
    const std::uint16_t truncating = kTruncatingControlWord;
    const std::uint16_t standing = kStandingControlWord;
    asm("fildll %[dividend]\n\t"
        "fildl %[divisor]\n\t"
        "fldcw %[truncating]\n\t"
        "fdivrp\n\t" // st(1) / st(0), popped (GNU as names it for the reversed operands)
        "frndint\n\t"
        "fldcw %[standing]"
        : "=t"(quotient)
        : [dividend] "m"(dividend), [divisor] "m"(divisor), [truncating] "m"(truncating),
          [standing] "m"(standing));
    return quotient;
}

// FISTP to a 64-bit integer: rounds by the current mode; a value outside the signed 64-bit range
// (or a NaN) gives the integer-indefinite value -2^63.
inline std::int64_t RoundToInt64(long double x) {
    std::int64_t result;
    asm("fistpll %0" : "=m"(result) : "t"(x) : "st");
    return result;
}

// How the programs store an 80-bit result into a signed 32-bit variable: rounded as a signed
// 64-bit integer, whose low 32 bits are kept (two's-complement wrap-around).
inline std::int32_t StoreRoundedInt32(long double x) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(RoundToInt64(x)));
}

} // namespace x87
