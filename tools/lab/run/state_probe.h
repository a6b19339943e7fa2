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

// How far above the lowest reading a processor may read and still be taken for fast when a
// worker chooses where to run: fast readings lie within 3 % of each other here, slow ones 60 %
// and more above them.
inline constexpr double kStayPercent = 10.0;

// The processors of `processors` in the fast state now: those whose state probe reads within
// kStayPercent of the lowest, the lowest first, given `moveTo(cpus)` (false: the system refused)
// and `probe()` of where the caller runs; the caller is left on all of them, and the system runs
// it on whichever is free (kept on one, it shared that one with whatever else ran there, and a
// default run with ten processes spinning beside it lost a third of its rounds). Empty, and no
// move, for fewer than two processors (a system that cannot tell, or one processor to run on).
template <class MoveTo, class Probe>
std::vector<int> SeekFastProcessors(const std::vector<int>& processors, MoveTo moveTo,
                                    Probe probe) {
    if (processors.size() < 2) return {};
    std::vector<std::pair<double, int>> read; // (reading, processor)
    int here = -1;                            // the one it was moved to last
    for (int cpu : processors) {
        if (!moveTo(std::vector<int>{cpu})) continue;
        here = cpu;
        const double cycles = probe();
        if (std::isfinite(cycles)) read.push_back({cycles, cpu});
    }
    std::stable_sort(read.begin(), read.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> fast;
    for (const auto& [cycles, cpu] : read) {
        if (cycles <= read.front().first * (1 + kStayPercent / 100)) fast.push_back(cpu);
    }
    if (fast.empty() || fast == std::vector<int>{here}) return fast;
    return moveTo(fast) ? fast : std::vector<int>{here};
}

// The one processor for both workers of an `ab` pair: the lowest-reading of the fast ones, or
// -1 when there is none to choose (fewer than two processors, or every move refused). The
// caller only chooses: it goes back to all of `processors`, so that neither it nor what it runs
// after the pairs shares the workers' one processor.
template <class MoveTo, class Probe>
int ChooseProcessorForPair(const std::vector<int>& processors, MoveTo moveTo, Probe probe) {
    const std::vector<int> fast = SeekFastProcessors(processors, moveTo, probe);
    if (fast.empty()) return -1;
    moveTo(processors);
    return fast.front();
}

// Keeps the caller on processors in the fast state: on `current` (empty: none chosen yet) while
// the probe where it runs reads within kStayPercent of `lowest`, the lowest reading since it
// last looked, which it updates; otherwise it looks through them all again (SeekFastProcessors)
// and `lowest` starts afresh there: a reading far below the rest comes now and then (2.8 cycles
// among 6 to 7), and kept as the lowest it would send every later round to look again. A processor
// is fast or slow for seconds at a time and which ones are fast changes, so a worker asks before
// every round; it looks only when it must, since looking moves it to every processor, and a
// move to one busy with another task waits for that task's turn (15 moves took 10 to 15 ms with
// ten processes spinning, against 1.5 without). Returns the processors it is on.
template <class MoveTo, class Probe>
std::vector<int> KeepOnFastProcessors(const std::vector<int>& processors, std::vector<int> current,
                                      double& lowest, MoveTo moveTo, Probe probe) {
    if (processors.size() < 2) return {};
    auto probed = [&] {
        const double cycles = probe();
        lowest = std::fmin(lowest, cycles); // fmin: a NaN reading is none
        return cycles;
    };
    if (!current.empty() && probed() <= lowest * (1 + kStayPercent / 100)) return current;
    lowest = INFINITY;
    return SeekFastProcessors(processors, moveTo, probed);
}

} // namespace lab
