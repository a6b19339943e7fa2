/*
 * Builds the canary's random cycle and defines two loops, a walk and a digit parser, that carry a
 * value from each step to the next.
 */
#include "measure.h"

#include "runtime/kept_call.h"

using namespace valbench;

namespace lab {

Canary::Canary() : next(65536) {
    // One cycle through every entry (Sattolo's shuffle), so the walk never settles in a loop.
    std::iota(next.begin(), next.end(), std::uint32_t{0});
    SplitMix64 random{0xCA7A7A7A};
    // Below(i) stays under i, so no entry swaps with itself, which could split the cycle.
    for (std::size_t i = next.size() - 1; i > 0; --i) std::swap(next[i], next[random.Below(i)]);
}

VALBENCH_KEPT_CALL std::uint32_t CanaryWalk(const std::uint32_t* next, std::uint32_t steps) {
    std::uint32_t i = 0, mixed = 1;
    for (std::uint32_t k = 0; k < steps; ++k) {
        i = next[i];
        mixed = mixed * 2654435761u + i;
    }
    return i ^ (mixed & 1);
}

VALBENCH_KEPT_CALL std::uint32_t StateProbeDigits(const char* text) {
    std::uint32_t value = 0;
    // Unsigned subtraction wraps a character below '0' to a huge number, so one comparison also
    // stops at the terminating zero.
    for (unsigned digit; (digit = static_cast<unsigned char>(*text) - unsigned{'0'}) <= 9; ++text)
        value = value * 10 + digit;
    return value;
}

} // namespace lab
