// VAL: the run-time's general text-to-number conversion, to an 80-bit extended value.
//
// It reads the longest beginning of the text that forms a number, after blanks (space, TAB, LF):
// a decimal number (sign, digits with at most one point, an exponent after E, e, D or d) or,
// after "&", a whole number in radix 2, 8 or 16. Anything else gives zero; nothing is reported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digit_words.h"
#include "kept_call.h"
#include "text.h"

namespace valbench {

// Converts the text on top of `stack`, read in place, then pops it with PopRelease: an owned
// text is freed, a borrowed one left alone. Allocates nothing.
VALBENCH_KEPT_CALL long double VAL(TempStack& stack);

// The same conversion of the `count` bytes at `data`, read where they are: no block around them
// and no zero byte after them is needed, no byte outside them is read, and `count` may be
// anything the address space holds. `data` may be null when `count` is 0.
long double ValOfBytes(const char* data, std::size_t count);

// The text VAL meets first in the benchmark: 4 to 8 bytes, all digits, whose value is their
// integer, loaded exactly. No x87 setting changes that load and it raises no exception, so a
// caller may take this path without loading the standing control word. false, `value` unset,
// for any other text.
inline bool ShortWholeNumber(const unsigned char* data, std::size_t count, long double& value) {
    std::uint32_t whole;
    if (count - 4 > 4 || !EightDigits(data, count, whole)) return false;
    value = static_cast<long double>(static_cast<std::int32_t>(whole));
    return true;
}

} // namespace valbench
