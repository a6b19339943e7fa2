#include "num_to_text.h"

#include <cstring>
#include <string_view>

#include "pow10.h"
#include "x87.h"

namespace valbench {

namespace {

using x87::kExponentMask;
using x87::kIntegerBit;
using x87::kSignBit;
constexpr std::int32_t kInfinityExponent = 999;
constexpr std::int64_t kTenTo17Integer = 100000000000000000;
constexpr std::int64_t kTenTo18Integer = 1000000000000000000;
constexpr long double kTwoTo63 = 0x1p63L;

DigitRecord Filled(bool negative, char digit, std::int32_t exponent) {
    DigitRecord record{};
    record.negative = negative;
    std::memset(record.digits, digit, sizeof record.digits); // the first N are the record
    record.exponent = exponent;
    return record;
}

// "00" to "99": two digits from one division by 100.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

// The nine digits of v < 10^9: the first alone, then four pairs computed side by side rather
// than in one chain of divisions by ten.
inline void WriteNineDigits(std::uint32_t v, char* out) {
    const std::uint32_t rest = v % 100000000;
    const std::uint32_t high = rest / 10000, low = rest % 10000;
    out[0] = static_cast<char>('0' + v / 100000000);
    std::memcpy(out + 1, kDigitPairs + 2 * (high / 100), 2);
    std::memcpy(out + 3, kDigitPairs + 2 * (high % 100), 2);
    std::memcpy(out + 5, kDigitPairs + 2 * (low / 100), 2);
    std::memcpy(out + 7, kDigitPairs + 2 * (low % 100), 2);
}

} // namespace

// The fixed recipe, step by step: decimal exponent from a 16-bit estimate of log10 2, scale to
// 18 integer digits, correct the estimate, then round the digits to N by the next digit alone.
DigitRecord FloatToDigits(long double value, std::int32_t n) {
    const x87::Bits bits = x87::ToBits(value);
    const std::int32_t f = bits.signExponent & kExponentMask;
    const bool negative = (bits.signExponent & kSignBit) != 0;

    // Zero and every denormal: the sign is dropped.
    if (f == 0) return Filled(false, '0', 1);
    if (f == kExponentMask) {
        // Infinity, and any pattern whose further set bits lie in the low 48 bits.
        if ((bits.significand >> 48) == 0x8000) return Filled(negative, '9', kInfinityExponent);
        return Filled(false, '0', 1); // a NaN
    }
    // An unnormal (integer bit clear) is an invalid operand to the unit, which would make it a
    // NaN and the exponent search below would never end: it takes the NaN record too.
    if ((bits.significand & kIntegerBit) == 0) return Filled(false, '0', 1);

    const long double x = x87::FromBits(static_cast<std::uint16_t>(f), bits.significand);
    const std::int32_t e2 = f - x87::kExponentBias;
    // About floor(e2 * log10 2): 19728/65536 is log10 2 in 16-bit fixed point, slightly low
    // (0.30102539 against 0.30102999...), and the upper 16 bits of the product are its floor.
    // So the estimate is exact, or for some negative exponents one too high (the loop below then
    // steps back), or for 617 positive exponents, from 2^681 up, one too low: y then has 19
    // digits, and the branch for i >= 10^18 takes its tenth and steps d up.
    std::int32_t d = (e2 * 19728) >> 16;

    // Two passes at most, which is all that x87 arithmetic can need: the estimate is never more
    // than one too high (19728/65536 is 4.6e-6 below log10 2; times |e2| < 16384 that is under
    // 0.08), one too low stays within its pass (the tenth below), and the scaling's roundings, a
    // few units in the last of 64 bits, move y at 10^17 by a few hundredths, never past an
    // integer that would change its digit count. Other arithmetic need not end: Valgrind computes
    // x87 operations in doubles, where the powers beyond 10^308 are infinities, so near 10^-300 y
    // never got its 18 digits and an unbounded loop stepped d down for ever. There the record
    // ends as 1 and zeros at the second pass's exponent: a number of about the right size.
    constexpr std::int32_t kMostPasses = 2;
    std::int64_t i;
    for (std::int32_t pass = 1;; ++pass) {
        long double y = ScaleByPow10(x, 17 - d);
        if (y < kTwoTo63) {
            // FRNDINT's integer, straight from FISTP (both round to nearest even, and below 2^63
            // every integer converts exactly), without FRNDINT's cost.
            i = x87::RoundToInt64(y);
            if (i >= kTenTo18Integer) {
                // i / 10 rounded to the 64-bit significand, then to an integer. The quotient is
                // below 2^60, so the significand keeps at least four bits after its point: the
                // tenths round to a sixteenth or finer, which never turns .4 or .6 into .5.
                // So the two roundings are one, to nearest with ties to even, of q + r / 10.
                const auto u = static_cast<std::uint64_t>(i);
                const std::uint64_t q = u / 10, r = u % 10;
                i = static_cast<std::int64_t>(q + (r > 5 || (r == 5 && (q & 1) != 0) ? 1 : 0));
                ++d;
            }
        } else {
            y = x87::RoundToIntegral(y);
            y = y / 10.0L; // y >= 2^63 > 10^18
            ++d;
            i = x87::RoundToInt64(y); // a quotient above is rounded a second time here
        }
        if (i >= kTenTo17Integer) break;
        if (pass == kMostPasses) { // never with x87 arithmetic (above)
            i = kTenTo17Integer;
            break;
        }
        --d; // the estimate was one too high (only for some magnitudes below 10^-205)
    }

    return RoundedDigits(negative, i, d, n);
}

DigitRecord RoundedDigits(bool negative, std::int64_t i, std::int32_t d, std::int32_t n) {
    // The 18 digits straight into the record: one 64-bit division splits i into two 9-digit
    // halves, each written in 32-bit arithmetic. (Gathering them in a buffer first and copying it
    // would read back in one wide load what was just stored in pairs, which stalls.)
    DigitRecord record;
    record.negative = negative;
    char* const digits = record.digits;
    constexpr std::uint64_t kTenTo9 = 1000000000;
    const auto u = static_cast<std::uint64_t>(i);
    WriteNineDigits(static_cast<std::uint32_t>(u / kTenTo9), digits);
    WriteNineDigits(static_cast<std::uint32_t>(u % kTenTo9), digits + 9);

    // The digit after the N kept ones decides, alone: above 5 rounds up, 5 rounds to odd-up.
    // After all 18 it is a zero.
    const char r = n < kMaxDigits ? digits[n] : '0';
    const bool up = r > '5' || (r == '5' && ((digits[n - 1] - '0') & 1) != 0);
    if (up) {
        std::int32_t k = n - 1;
        while (k >= 0 && digits[k] == '9') digits[k--] = '0';
        if (k >= 0) {
            ++digits[k];
        } else { // the carry passed d1: 99..9 became 100..0
            digits[0] = '1';
            ++d;
        }
    }
    record.exponent = d + 1;
    return record;
}

namespace {

// Lays the record out: sign position, then plain digits, a fraction, or the exponent form.
// Returns the text's length; `out` has room for the longest text, 26 characters.
std::int32_t LayOut(const DigitRecord& record, std::int32_t n, char* out) {
    char* o = out;
    *o++ = record.negative ? '-' : ' ';
    // A handful of bytes each: plain loops, no library calls.
    auto copy = [&o](const char* from, const char* to) {
        while (from < to) *o++ = *from++;
    };
    auto zeros = [&o](std::int32_t count) {
        while (count-- > 0) *o++ = '0';
    };

    std::int32_t k = n; // digits left once trailing zeros are dropped
    while (k > 0 && record.digits[k - 1] == '0') --k;
    const std::int32_t e = record.exponent;
    const char* d = record.digits;

    if (k == 0) {
        *o++ = '0';
    } else if (e >= k && e <= n) { // a whole number of at most N digits
        copy(d, d + k);
        zeros(e - k);
    } else if (e < k && k - e <= n) { // a fraction with at most N places
        if (e > 0) {
            copy(d, d + e);
            *o++ = '.';
            copy(d + e, d + k);
        } else {
            *o++ = '.'; // no "0" before the point
            zeros(-e);
            copy(d, d + k);
        }
    } else {
        *o++ = d[0];
        if (k > 1) {
            *o++ = '.';
            copy(d + 1, d + k);
        }
        *o++ = 'E';
        *o++ = e > n ? '+' : '-';
        std::int32_t magnitude = e - 1 < 0 ? 1 - e : e - 1;
        char reversed[4];
        std::int32_t count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0) *o++ = reversed[--count];
    }
    return static_cast<std::int32_t>(o - out);
}

} // namespace

namespace {

// The blank in the sign position dropped unless the options keep it.
inline std::string_view Finished(const char* text, std::int32_t len, std::uint32_t options) {
    if ((options & kKeepBlank) == 0 && text[0] == ' ') {
        ++text;
        --len;
    }
    return std::string_view(text, static_cast<std::size_t>(len));
}

// Obtains the text's DynString, pushes it and copies the text in.
void PushText(TempStack& stack, std::string_view text) {
    const auto len = static_cast<std::int32_t>(text.size());
    const HandleWord block = TextAlloc(stack, len); // on failure: 0 and error 7 recorded
    if (block != 0) std::memcpy(reinterpret_cast<char*>(block), text.data(), text.size());
    PushOwned(stack, block);
}

// A nonzero whole number of at most N digits, written straight from its integer: the steps give
// the same text. Scaled to 18 digits it is exact (u * 10^(18 - digits) < 10^18 < 2^64, and the
// power is exact), rounding to N digits finds zeros after the first N, the trailing zeros are
// dropped, and E = digits <= N takes the plain form: the sign position, then u's digits. Returns
// the length, or 0 when the value is no such number. `out` needs 17 bytes of room before it.
std::int32_t LayOutWholeNumber(long double value, std::int32_t n, char* out) {
    const x87::Bits bits = x87::ToBits(value);
    const std::int32_t e2 = (bits.signExponent & kExponentMask) - x87::kExponentBias;
    if (e2 < 0 || e2 > 59) return 0; // below 1, or beyond 10^17
    const std::uint64_t m = bits.significand;
    if ((m & kIntegerBit) == 0 || (m << 1 << e2) != 0) return 0; // an unnormal, or a fraction
    const std::uint64_t u = m >> (63 - e2);                      // below 2^60
    // Its count of digits: from its bit length (log10 2 ~ 1233 / 4096), one compare to settle.
    std::int32_t count = ((e2 + 1) * 1233 >> 12) + 1; // e2 + 1 bits: u >= 2^e2
    if (u < kTenToThe[count - 1]) --count;
    if (count > n) return 0;
    // Its digits right-aligned in 18 places that end where the text ends, then the sign over
    // the leading zeros: straight into the text, with no buffer to copy from. The places before
    // `out` are the room the caller leaves there.
    constexpr std::uint64_t kTenTo9 = 1000000000;
    char* const places = out + 1 + count - 18;
    if (count > 9) WriteNineDigits(static_cast<std::uint32_t>(u / kTenTo9), places);
    WriteNineDigits(static_cast<std::uint32_t>(u % kTenTo9), places + 9);
    out[0] = (bits.signExponent & kSignBit) ? '-' : ' ';
    return count + 1;
}

} // namespace

void NumToTextBySteps(TempStack& stack, long double value, std::int32_t n, std::uint32_t options) {
    n = ClampDigits(n);
    const DigitRecord record = FloatToDigits(value, n);
    char text[32];
    PushText(stack, Finished(text, LayOut(record, n, text), options));
}

namespace {

// The longest text is 26 characters; LayOutWholeNumber may write 17 places before it.
static_assert(kNumTextRoom >= 17 + 32);

[[gnu::always_inline]] inline std::string_view WriteNumber(long double value, std::int32_t n,
                                                           std::uint32_t options,
                                                           char (&buffer)[kNumTextRoom]) {
    n = ClampDigits(n);
    char* const text = buffer + 17;
    std::int32_t len = LayOutWholeNumber(value, n, text);
    if (len == 0) len = LayOut(FloatToDigits(value, n), n, text);
    return Finished(text, len, options);
}

} // namespace

void NumToText(TempStack& stack, long double value, std::int32_t n, std::uint32_t options) {
    char buffer[kNumTextRoom];
    PushText(stack, WriteNumber(value, n, options, buffer));
}

std::string_view NumToChars(long double value, std::int32_t n, std::uint32_t options,
                            char (&buffer)[kNumTextRoom]) {
    return WriteNumber(value, n, options, buffer);
}

std::string_view DigitsChars(const DigitRecord& record, std::int32_t n, std::uint32_t options,
                             char (&buffer)[kNumTextRoom]) {
    char* const text = buffer + 17;
    return Finished(text, LayOut(record, n, text), options);
}

std::string_view WholeNumberChars(long double value, std::int32_t n, std::uint32_t options,
                                  char (&buffer)[kNumTextRoom]) {
    char* const text = buffer + 17;
    const std::int32_t len = LayOutWholeNumber(value, ClampDigits(n), text);
    return len == 0 ? std::string_view() : Finished(text, len, options);
}

} // namespace valbench
