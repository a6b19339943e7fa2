#include "exact.h"

#include <cmath>
#include <cstdint>
#include <limits>

// GCC 12 for 32-bit targets sees an out-of-bounds copy in cpp_int's small-number storage that
// its own size test rules out: a false alarm in the library's code, silenced for it alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <boost/multiprecision/cpp_int.hpp>

#pragma GCC diagnostic pop

namespace lab {

namespace {

using Big = boost::multiprecision::cpp_int;

Big PowerOfTen(int n) {
    return boost::multiprecision::pow(Big(10), static_cast<unsigned>(n));
}

// floor(log2(num / den)) for positive num and den.
long FloorLog2(const Big& num, const Big& den) {
    long e = static_cast<long>(boost::multiprecision::msb(num)) -
             static_cast<long>(boost::multiprecision::msb(den));
    // num / den lies in [2^(e-1), 2^(e+1)): one comparison decides.
    const bool atLeast = e >= 0 ? num >= (den << static_cast<unsigned>(e))
                                : (num << static_cast<unsigned>(-e)) >= den;
    return atLeast ? e : e - 1;
}

} // namespace

template <class T>
Rounded<T> RoundDecimal(bool negative, std::string_view digits, int scale) {
    using Limits = std::numeric_limits<T>;
    constexpr int kPrecision = Limits::digits;                        // 53 or 64
    constexpr long kLeastQuantum = Limits::min_exponent - kPrecision; // of the least subnormal
    const T sign = negative ? -1 : 1;

    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) return {sign * T(0), true};
    digits.remove_prefix(first);
    // Beyond these bounds the answer is known without the big numbers (and they would be huge):
    // at least 10^(Limits::max_exponent10 + 1) overflows, below 10^(min_exponent10 - 2*digits10)
    // is under half the least subnormal.
    const long magnitude = static_cast<long>(digits.size()) + scale; // value < 10^magnitude
    if (magnitude - 1 > Limits::max_exponent10) return {sign * Limits::infinity(), false};
    if (magnitude < Limits::min_exponent10 - 2 * Limits::max_digits10 - 3) {
        return {sign * T(0), false};
    }

    Big num{std::string(digits)}, den{1};
    if (scale >= 0) {
        num *= PowerOfTen(scale);
    } else {
        den = PowerOfTen(-scale);
    }
    // The quantum: kPrecision bits of significand where the value allows, fewer among the
    // subnormals.
    long quantum = FloorLog2(num, den) + 1 - kPrecision;
    if (quantum < kLeastQuantum) quantum = kLeastQuantum;
    Big divisor = den, dividend = num;
    if (quantum >= 0) {
        divisor <<= static_cast<unsigned>(quantum);
    } else {
        dividend <<= static_cast<unsigned>(-quantum);
    }
    Big m, remainder;
    boost::multiprecision::divide_qr(dividend, divisor, m, remainder);
    const Big twice = remainder << 1;
    const int half = twice.compare(divisor); // ties to even
    if (half > 0 || (half == 0 && (m & 1) != 0)) ++m;
    if ((m >> kPrecision) != 0) { // rounded up to the next power of two
        m >>= 1;
        ++quantum;
    }
    if (quantum + kPrecision > Limits::max_exponent) return {sign * Limits::infinity(), false};
    const T value =
        std::ldexp(static_cast<T>(static_cast<std::uint64_t>(m)), static_cast<int>(quantum));
    return {sign * value, remainder == 0};
}

template Rounded<double> RoundDecimal<double>(bool, std::string_view, int);
template Rounded<long double> RoundDecimal<long double>(bool, std::string_view, int);

} // namespace lab
