// What the simulator counts over one cell's block, and the one estimate of cycles made from it.
// Callgrind counts every instruction the block executes and runs its memory accesses through a
// model of two cache levels and its branches through a model of a predictor: the counts depend
// on the code and its inputs, not on how busy the machine is or how fast its clock runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace lab {

struct SimulatedCounts {
    std::uint64_t instructions = 0; // Ir
    std::uint64_t l1Misses = 0;     // first-level misses, instructions and data: I1mr + D1mr + D1mw
    std::uint64_t llMisses = 0;     // last-level misses: ILmr + DLmr + DLmw
    std::uint64_t branches = 0;     // conditional and indirect: Bc + Bi
    std::uint64_t mispredicts = 0;  // Bcm + Bim
    bool operator==(const SimulatedCounts&) const = default;
};

// The cycle estimate, KCachegrind's ("CEst = Ir + 10 Bm + 10 L1m + 100 LLm"): an instruction a
// cycle, ten for a mispredicted branch or a first-level miss, a hundred for a last-level miss.
// The weights are round figures of what current cores pay (a mispredicted branch 15 to 20
// cycles, a first-level miss the second level serves 12 to 15, one to memory some hundreds); no
// simulator knows the x87's real latencies, how much work the core overlaps, or the memory
// beyond its two levels. The estimate ranks code; it is no clock.
inline constexpr double kMispredictCycles = 10;
inline constexpr double kL1MissCycles = 10;
inline constexpr double kLlMissCycles = 100;

inline double EstimatedCycles(const SimulatedCounts& c) {
    return static_cast<double>(c.instructions) +
           kMispredictCycles * static_cast<double>(c.mispredicts) +
           kL1MissCycles * static_cast<double>(c.l1Misses) +
           kLlMissCycles * static_cast<double>(c.llMisses);
}

// "Ir + 10 mispredicts + 10 L1 misses + 100 LL misses", as the reports name the estimate.
inline std::string CycleEstimateText() {
    char text[96];
    std::snprintf(text, sizeof text, "Ir + %g mispredicts + %g L1 misses + %g LL misses",
                  kMispredictCycles, kL1MissCycles, kLlMissCycles);
    return text;
}

} // namespace lab
