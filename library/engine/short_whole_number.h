// The texts of 4 to 8 bytes that are all digits ("27959"): a whole number, whose value is one
// exact FILD of its integer, under every control word and raising no flag.
//
// The run-time's own reading of them (runtime/val.h, ShortWholeNumber) puts "0" bytes before
// the digits to make one word of eight, then checks and subtracts with 64-bit constants. Here
// each of the two 4-byte loads is checked and has "0" taken off on its own, with 32-bit
// constants, so the bytes of the word below the digits are zero already: fewer instructions,
// and no 64-bit constant to load but the three that combine the digits (window_scan.h,
// EightDigitsValue), so a hot "27959" costs less (docs/conversion.md, "`valbench::val` on one
// hot text").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "window_scan.h"

namespace valbench::engine {

// The value of the `count` bytes at p, 4 <= count <= 8, when all are digits; false, `value`
// unset, otherwise, and for every count above 8 (any count of 4 or more may be given). Reads
// no byte outside them: two overlapping 4-byte loads. One branch for the count and the bytes
// both: on a column of numbers with a point, whose lengths straddle 8, a branch on the count
// alone goes either way, where this one is never taken.
[[gnu::always_inline]] inline bool ShortWholeNumber(const unsigned char* p, std::size_t count,
                                                    long double& value) {
    std::uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + count - 4, 4);
    // A byte below "0" borrows into its top bit; one above "9" carries into it with 0x46 added.
    // Only a byte that is no digit borrows from or carries into the next.
    const std::uint32_t headDigits = head - 0x30303030u, tailDigits = tail - 0x30303030u;
    const std::uint32_t longer = static_cast<std::uint32_t>(count > 8) << 7;
    if ((((head + 0x46464646u) | headDigits | (tail + 0x46464646u) | tailDigits | longer) &
         0x80808080u) != 0) {
        return false;
    }
    // Digit i of the text in byte 8 - count + i, zeros below (the overlap holds equal bytes).
    const std::uint64_t digits =
        (std::uint64_t{tailDigits} << 32) |
        (std::uint64_t{headDigits} << (64 - 8 * static_cast<unsigned>(count)));
    value = static_cast<long double>(static_cast<std::int32_t>(EightDigitsValue(digits)));
    return true;
}

} // namespace valbench::engine
