/*
 * Scales by a power of ten assembled from table factors; products can round, so reordering them
 * may change the last bits.
 */
#include "pow10.h"

namespace valbench {

long double ScaleByPow10Steps(long double x, std::int32_t n) {
    constexpr std::int32_t kLargestStep = 4096;
    if (n > kLargestStep) {
        x = x * LargePow10[9];
        n -= kLargestStep;
    } else if (n < -kLargestStep) {
        x = x / LargePow10[9];
        n += kLargestStep;
    }
    if (n == 0) return x;

    const std::uint32_t a =
        n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    long double p = SmallPow10[a % 8];
    std::uint32_t bits = a / 8;
    // For n = 300, p starts at 10^4 and bits = 37 picks k = 0, 2, 5: 10^(4 + 8 + 32 + 256).
    for (int k = 0; bits != 0; ++k, bits >>= 1) {
        if (bits & 1) p = p * LargePow10[k];
    }
    // Dividing avoids a reciprocal power, which binary cannot hold exactly.
    return n > 0 ? x * p : x / p;
}

} // namespace valbench
