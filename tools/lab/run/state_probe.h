// The processor's state, which the clock probe cannot see. On a shared VM a processor is at any
// moment in one of two states set by the host (most likely by whether its sibling thread on the
// host's core is busy with another guest): code that fetches and branches a lot (a taken branch
// per byte read, as the integer readers have) costs about twice the cycles in the slow one, while
// a chain of dependent additions, the clock probe, costs the same in both. A tiny digit-reading
// loop sees it: about 8 cycles a call on a fast processor of this VM's, 13 to 19 on a slow one,
// at the same clock. Ratios differ between the states (VALL/VAL 0.68 against 0.90), so a run's
// ratios are of one state only when its rounds are.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/timing.h"

namespace lab {

// The digits of `text` up to the first byte that is none, as a number: a load, a compare and a
// taken branch a byte. Not inlined, so that each call pays its call as a reader's does.
std::uint32_t StateProbeDigits(const char* text);

// Cycles of one call of StateProbeDigits on "27959", on the processor this thread runs on now,
// given the clock factor measured just before: the smallest time of 1,100 calls less that of
// 100 (which takes the readings' own cost away, thousands of ticks where reading the counter
// traps to the hypervisor), over 1,000, from the best of a few tries. About 60 microseconds.
template <class S>
double ProbeStateCycles(double ticksPerCycle) {
    static const char kText[] = "27959";
    auto calls = [](int n) {
        valbench::CycleCount best = INT64_MAX;
        for (int k = 0; k < 7; ++k) {
            const char* text = kText;
            std::uint32_t sum = 0;
            const valbench::CycleCount start = S::ReadSerialisedTimeStampCounter();
            for (int i = 0; i < n; ++i) {
                asm volatile("" : "+r"(text)); // read afresh every call
                sum += StateProbeDigits(text);
            }
            const valbench::CycleCount end = S::ReadSerialisedTimeStampCounter();
            asm volatile("" : : "r"(sum));
            best = std::min(best, end - start);
        }
        return best;
    };
    const valbench::CycleCount few = calls(100), many = calls(1100);
    const double ticks = static_cast<double>(many - few) / 1000.0;
    return ticks > 0 && ticksPerCycle > 0 ? ticks / ticksPerCycle : NAN;
}

// The processor of `processors` whose state probe reads lowest, given `moveTo(cpu)` (false: the
// system refused) and `probe()` of the processor moved to; the caller is left on it. -1, and no
// move, for fewer than two processors (a system that cannot tell, or one processor to run on).
// A processor is fast or slow for seconds at a time and which ones are fast changes, so a worker
// looks again before every round.
template <class MoveTo, class Probe>
int SeekFastProcessor(const std::vector<int>& processors, MoveTo moveTo, Probe probe) {
    if (processors.size() < 2) return -1;
    int best = -1, here = -1;
    double lowest = INFINITY;
    for (int cpu : processors) {
        if (!moveTo(cpu)) continue;
        here = cpu;
        const double cycles = probe();
        if (cycles < lowest) {
            lowest = cycles;
            best = cpu;
        }
    }
    if (best >= 0 && best != here && !moveTo(best)) return here;
    return best;
}

} // namespace lab
