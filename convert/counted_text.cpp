#include "counted_text.h"

#include "runtime/x87.h"

namespace valbench {

namespace {

constexpr unsigned char kMinus = '-';
constexpr unsigned char kPoint = '.';

// The byte's digit value, or a value above 9 for any other byte: one range test per byte.
inline std::uint32_t DigitValue(unsigned char ch) {
    return ch - std::uint32_t{'0'};
}

// The text's address and byte count, as every converter reads them: the address straight from
// the variable, the count through a borrowed push, which pops without releasing anything.
// The count is the block's unsigned 32-bit one.
struct CountedText {
    const unsigned char* bytes;
    std::size_t count;
};

inline CountedText ReadCounted(const DynString& text) {
    const unsigned char* bytes = TextData(text);
    TempStack stack{};
    PushBorrowed(stack, text);
    return CountedText{bytes, static_cast<std::uint32_t>(TextLength(stack))};
}

// The three scans, over `count` bytes at `bytes` of a text of any length. The routines and the
// public API's in-place forms share them, so both read every text the same way.

[[gnu::always_inline]] inline std::int32_t ScanVall(const unsigned char* bytes, std::size_t count) {
    std::uint32_t value = 0; // unsigned: the wrap-around is defined
    std::uint32_t sign = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char ch = bytes[i];
        const std::uint32_t digit = DigitValue(ch);
        if (digit <= 9) {
            value = value * 10 + digit;
        } else if (ch == kMinus) {
            if (value == 0) sign = static_cast<std::uint32_t>(-1);
        } else if (ch == kPoint) {
            break;
        }
    }
    return static_cast<std::int32_t>(sign * value);
}

[[gnu::always_inline]] inline float ScanValf(const unsigned char* bytes, std::size_t count) {
    float accumulator = 0.0f;
    std::int32_t sign = 1;
    bool fraction = false;
    std::uint32_t divisor = 1; // wraps: a power of ten only for the first nine fraction digits
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char ch = bytes[i];
        const std::uint32_t digit = DigitValue(ch);
        if (digit <= 9) {
            const long double d = static_cast<std::int32_t>(digit);
            if (!fraction) {
                accumulator = static_cast<float>(10.0L * accumulator + d);
            } else {
                divisor *= 10;
                // From the 32nd fraction digit the divisor is 0 and the quotient an infinity or
                // a NaN: the exceptions are masked, so the pass goes on.
                const long double by = static_cast<std::int32_t>(divisor);
                accumulator = static_cast<float>(d / by + accumulator);
            }
        } else if (ch == kMinus) {
            if (accumulator == 0.0f) sign = -1;
        } else if (ch == kPoint) {
            if (accumulator != 0.0f) fraction = true;
        }
    }
    return static_cast<float>(static_cast<long double>(sign) * accumulator);
}

[[gnu::always_inline]] inline std::int64_t ScanVal64(const unsigned char* bytes,
                                                     std::size_t count) {
    std::int64_t value = 0;
    std::int64_t sign = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char ch = bytes[i];
        const std::uint32_t digit = DigitValue(ch);
        if (digit <= 9) {
            // Exact while in range; out of range the store gives -2^63, and every later digit
            // overflows again.
            value = x87::RoundToInt64(10.0L * static_cast<long double>(value) +
                                      static_cast<long double>(ch) - 48.0L);
        } else if (ch == kMinus) {
            if (value == 0) sign = -1;
        } else if (ch == kPoint) {
            break;
        }
    }
    return x87::RoundToInt64(static_cast<long double>(sign) * static_cast<long double>(value));
}

} // namespace

std::int32_t VALL(const DynString& text) {
    const CountedText t = ReadCounted(text);
    return ScanVall(t.bytes, t.count);
}

float VALF(const DynString& text) {
    const CountedText t = ReadCounted(text);
    return ScanValf(t.bytes, t.count);
}

std::int64_t VAL64(const DynString& text) {
    const CountedText t = ReadCounted(text);
    return ScanVal64(t.bytes, t.count);
}

std::int32_t VallOfBytes(const char* bytes, std::size_t count) {
    return ScanVall(reinterpret_cast<const unsigned char*>(bytes), count);
}

float ValfOfBytes(const char* bytes, std::size_t count) {
    return ScanValf(reinterpret_cast<const unsigned char*>(bytes), count);
}

std::int64_t Val64OfBytes(const char* bytes, std::size_t count) {
    return ScanVal64(reinterpret_cast<const unsigned char*>(bytes), count);
}

} // namespace valbench
