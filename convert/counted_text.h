// The program's counted-text converters: one forward pass over the bytes of a DynString.
//
// Digits build the value, a minus seen while the value is still zero makes it negative, a point
// ends the pass (VALF: starts the fraction once the value is not zero; a point before that is
// skipped, so "0.5" gives 5), every other byte is skipped. They read the text in
// place and never copy, change or release it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/kept_call.h"
#include "runtime/text.h"

namespace valbench {

// Signed 32-bit result; the value wraps in two's complement beyond the 32-bit range.
VALBENCH_KEPT_CALL std::int32_t VALL(const DynString& text);

// 32-bit float result: the accumulator is rounded to float after every digit, fraction digits
// are divided by a 32-bit wrapping power of ten, and the pass always runs to the end.
VALBENCH_KEPT_CALL float VALF(const DynString& text);

// Signed 64-bit result accumulated on the x87 unit; leaving the 64-bit range sticks at the
// integer-indefinite value -2^63.
VALBENCH_KEPT_CALL std::int64_t VAL64(const DynString& text);

// The same three scans of the `count` bytes at `bytes`, read where they are: no block around
// them is needed, and `count` may be anything the address space holds. `bytes` may be null when
// `count` is 0.
std::int32_t VallOfBytes(const char* bytes, std::size_t count);
float ValfOfBytes(const char* bytes, std::size_t count);
std::int64_t Val64OfBytes(const char* bytes, std::size_t count);

} // namespace valbench
