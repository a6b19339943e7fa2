// The x87 unit as the run-time uses it: the 80-bit extended format, the control word, the whole
// state image, and the few instructions whose rounding the numeric routines depend on.
//
// Every numeric routine of the run-time computes on `long double` and relies on the standing
// control word: round to nearest with ties to even, 64-bit significand, all exceptions masked.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace valbench {

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit extended format");
static_assert(sizeof(long double) >= 10);

namespace x87 {

// ---- the control word ----

// Round to nearest even, 64-bit significand, all six exceptions masked.
inline constexpr std::uint16_t kStandingControlWord = 0x133F;
// The same with rounding toward zero.
inline constexpr std::uint16_t kTruncatingControlWord = 0x1F3F;

// Every bit of the control word a program sets and reads back: the six exception masks (0-5),
// precision (8-9), rounding (10-11) and infinity control (12). Bit 6 is reserved and reads back
// as 1, bits 7 and 13-15 are reserved. Two words with the same bits here are the same word.
inline constexpr std::uint16_t kControlWordBits = 0x1F3F;
// The bits that change what an operation computes or whether it traps: the same without
// infinity control, which only the 8087 and 287 obeyed. Two words with the same bits here give
// the same results, so the library need not load its own word over a caller's that means it.
inline constexpr std::uint16_t kEffectiveControlBits = 0x0F3F;

inline bool SameEffect(std::uint16_t a, std::uint16_t b) {
    return ((a ^ b) & kEffectiveControlBits) == 0;
}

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

// The settings in force, comparable with the words loaded above.
inline std::uint16_t ControlWordInForce() {
    return ReadControlWord() & kControlWordBits;
}

// ---- the status word ----

// The six exception flags (invalid, denormal, zero divide, overflow, underflow, precision) and
// the stack fault flag: sticky, set by any operation that raises them, cleared only by FNCLEX,
// FLDENV, FRSTOR or FNINIT. The error summary (bit 7) and busy bit (15) follow from them.
inline constexpr std::uint16_t kExceptionFlags = 0x007F;

inline std::uint16_t ReadStatusWord() {
    std::uint16_t word;
    asm volatile("fnstsw %0" : "=a"(word));
    return word;
}

// Clears every exception flag, the error summary and the busy bit.
inline void ClearExceptionFlags() {
    asm volatile("fnclex");
}

// The x87 environment as FNSTENV stores it in 32-bit form (in both 32- and 64-bit mode):
// control, status and tag word, each in the low half of a 32-bit slot, then the last
// instruction's and operand's addresses.
struct Environment {
    std::uint16_t control;
    std::uint16_t unused0;
    std::uint16_t status;
    std::uint16_t unused1;
    std::uint32_t rest[5];
};
static_assert(sizeof(Environment) == 28);

// A caller's control word and exception flags, kept for one call into the run-time: the
// standing word is loaded for the call, unless the caller's has the same effect; when it ends,
// the flags the run-time's own masked operations raised are cleared, the caller's own flags are
// as they were, and then the caller's word is loaded again. Clearing before the caller's word
// returns matters: a caller that unmasked an exception would otherwise trap on its next
// operation for a flag it did not raise.
//
// A call that raises nothing new costs the reading of the two words at entry and of the status
// word at exit. One that raised a new flag over a clean caller clears them with FNCLEX, which
// after a raised flag takes about 160 ticks on the processors measured (docs/conversion.md);
// one over a caller with flags of its own pending stores and reloads the environment, about
// 300. The library's engine (library/engine/) raises nothing, so most texts need no guard.
class CallerState {
  public:
    CallerState() : control_(ReadControlWord()), status_(ReadStatusWord()) {
        if (!SameEffect(control_, kStandingControlWord)) LoadStandingControlWord();
    }
    ~CallerState() {
        const std::uint16_t raised = ReadStatusWord() & kExceptionFlags;
        const std::uint16_t callers = status_ & kExceptionFlags;
        if ((raised & ~callers) != 0) {
            if (callers == 0) {
                ClearExceptionFlags();
            } else {
                RestoreCallersFlags();
                return; // the environment brought the caller's control word back too
            }
        }
        if (!SameEffect(control_, kStandingControlWord)) LoadControlWord(control_);
    }
    CallerState(const CallerState&) = delete;
    CallerState& operator=(const CallerState&) = delete;

  private:
    [[gnu::noinline]] void RestoreCallersFlags() const {
        Environment env;
        asm volatile("fnstenv %0" : "=m"(env));
        // The flags, error summary and busy bit are the caller's; the stack top and condition
        // codes stay what they are now.
        constexpr unsigned kCallersBits = kExceptionFlags | 0x8080u;
        env.status =
            static_cast<std::uint16_t>((env.status & ~kCallersBits) | (status_ & kCallersBits));
        env.control = control_;
        asm volatile("fldenv %0" : : "m"(env));
    }
    std::uint16_t control_;
    std::uint16_t status_;
};

// ---- the 80-bit format ----

// The word of sign and exponent: the sign in bit 15, the exponent below it with bias 16383;
// all ones is an infinity or a NaN. The 64-bit significand carries its integer bit (bit 63)
// explicitly: a pattern without it and a nonzero exponent is an unnormal, invalid to the unit.
inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint16_t kExponentMask = 0x7FFF;
inline constexpr std::int32_t kExponentBias = 16383;
inline constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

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

// Sign and exponent, and the significand, as above.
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

} // namespace valbench
