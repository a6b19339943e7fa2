// The value of a decimal text rounded once, from exact integer arithmetic: what a correctly
// rounding reader must give, and the yardstick for those that round more than once.
#pragma once

#include <string_view>

namespace lab {

template <class T>
struct Rounded {
    T value;    // nearest, ties to even; an infinity beyond the largest, zero below half the least
    bool exact; // no rounding happened: `value` is the text's value
};

// The value of the decimal digits `digits` (no sign, no point, leading zeros allowed) times
// 10^scale, with the sign of `negative`, rounded once to T (double or long double).
template <class T>
Rounded<T> RoundDecimal(bool negative, std::string_view digits, int scale);

} // namespace lab
