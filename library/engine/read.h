// The engine's reading of a text to its Reading, as a template over the way the texts that
// begin with neither a blank nor "&" are read, for engine.cpp's readers and for the library's
// own functions, which inline the portable one.
#pragma once

#include <cstddef>

#include "byte_scan.h"
#include "decimal_scan.h"
#include "engine.h"

namespace valbench::engine {

// The texts that begin with neither a blank nor "&" (most numbers), the way each path reads
// them; the rest, and those too long for that reading, word by word.
struct PortableShort {
    [[gnu::always_inline]] static Decimal Read(const unsigned char* p, const unsigned char* end) {
        bool tooLong;
        const Decimal decimal = ByteScan(p, end, tooLong);
        return tooLong ? ScanDecimal(PortableBytes(p, end), p, end) : decimal;
    }
};

template <class Short>
[[gnu::always_inline]] inline Reading ReadWith(const char* data, std::size_t count) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* const end = p + count;
    const Decimal decimal = count == 0 || (!IsBlank(*p) && *p != '&')
                                ? Short::Read(p, end)
                                : ScanDecimal(PortableBytes(p, end), p, end);
    if (decimal.kind == Decimal::kNumber) {
        const Extended bits = NearestExtended(decimal.m, decimal.k, decimal.negative);
        return Reading{bits.significand, bits.signExponent};
    }
    if (decimal.kind == Decimal::kZero) return Reading{0, decimal.negative ? 0x8000u : 0u};
    return Reading{0, kLeftToVal};
}

} // namespace valbench::engine
