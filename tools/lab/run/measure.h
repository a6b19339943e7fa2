// The measurement of a run: rounds in which every cell is visited kVisits times, each visit in
// an order of its own, measured with the careful method at each and kept at the smallest,
// between two probes of the core clock. A worker process runs rounds until its share of the time
// is used; the parent gathers them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "plan.h"
#include "platform/counters.h"
#include "platform/process.h"
#include "round.h"
#include "state_probe.h"
#include "tools/lab/stats/random.h"

namespace lab {

// 1,000 dependent additions on one register: one core cycle each on every x86 core of the
// last 15 years, whatever the clock does to the time-stamp counter.
inline void AdditionChain(std::uint32_t& x) {
    asm volatile(".rept 1000\n\taddl $1, %0\n\t.endr" : "+r"(x));
}

// Ticks per core cycle now: the smallest time of 21,000 additions less that of 1,000 (which
// takes the readings' own cost away), over 20,000, from the best of a few tries. The long chain
// keeps a coarse counter's step a small part of the time.
template <class S>
double ProbeTicksPerCycle() {
    valbench::CycleCount shortest = INT64_MAX, longest = INT64_MAX;
    std::uint32_t x = 0;
    for (int k = 0; k < 9; ++k) {
        valbench::CycleCount start = S::ReadSerialisedTimeStampCounter();
        AdditionChain(x);
        valbench::CycleCount end = S::ReadSerialisedTimeStampCounter();
        shortest = std::min(shortest, end - start);
        start = S::ReadSerialisedTimeStampCounter();
        for (int i = 0; i < 21; ++i) AdditionChain(x);
        end = S::ReadSerialisedTimeStampCounter();
        longest = std::min(longest, end - start);
    }
    const double factor = static_cast<double>(longest - shortest) / 20000.0;
    return factor > 0 ? factor : 1.0;
}

// How far apart two readings of the time-stamp counter lie at the least that are not equal: 1
// on most machines, but under some hypervisors the counter advances in steps of 10 ns or so,
// and every reading is then good to one such step only. From back-to-back readings: when almost
// no difference lies strictly between the smallest one and twice it, the readings move in steps
// of about the smallest (the mean of the differences within one tick of it); otherwise they
// move by single ticks and the smallest difference is only the reading's own cost.
template <class S>
double MeasureTickStep() {
    std::vector<valbench::CycleCount> differences(20000);
    valbench::CycleCount previous = S::ReadTimeStampCounter();
    for (valbench::CycleCount& d : differences) {
        const valbench::CycleCount now = S::ReadTimeStampCounter();
        d = now - previous;
        previous = now;
    }
    valbench::CycleCount smallest = INT64_MAX;
    for (valbench::CycleCount d : differences) {
        if (d > 0) smallest = std::min(smallest, d);
    }
    if (smallest == INT64_MAX || smallest < 4) return 1;
    std::size_t between = 0, near = 0, positive = 0;
    double nearSum = 0;
    for (valbench::CycleCount d : differences) {
        if (d <= 0) continue;
        ++positive;
        if (d > smallest + 1 && d < 2 * smallest - 1) ++between;
        if (d <= smallest + 1) {
            ++near;
            nearSum += static_cast<double>(d);
        }
    }
    if (between * 100 > positive) return 1;
    return nearSum / static_cast<double>(near);
}

// The canary: a fixed piece of work beside the subjects, timed once a round, whose only job is
// to tell how the machine was doing. A walk through a 256 KB random cycle (the caches, as the
// larger subjects use them) with a multiply per step (the core). No figure is chosen by it
// (round.h says why); it is written with every round for the reader.
struct Canary {
    std::vector<std::uint32_t> next;
    Canary();
};
std::uint32_t CanaryWalk(const std::uint32_t* next, std::uint32_t steps);

template <class S>
double MeasureCanary(const Canary& canary) {
    const std::uint32_t* next = canary.next.data();
    return static_cast<double>(valbench::MeasureMinCycles<S, 20>([&] {
        const std::uint32_t end = CanaryWalk(next, 2000);
        asm volatile("" : : "r"(end));
    }));
}

// The order of a round's visit: a shuffle fixed by the seed, the worker and the visit's draw
// (VisitDraw).
inline std::vector<std::size_t> RoundOrder(std::size_t cells, std::uint64_t seed, int worker,
                                           int round) {
    std::vector<std::size_t> order(cells);
    std::iota(order.begin(), order.end(), std::size_t{0});
    SplitMix64 random{seed ^ (static_cast<std::uint64_t>(worker) << 40) ^
                      static_cast<std::uint64_t>(round) * 0x9E3779B97F4A7C15ull};
    for (std::size_t i = cells; i > 1; --i) std::swap(order[i - 1], order[random.Below(i)]);
    return order;
}

// A round's pieces, for a worker that measures cells as it is told: the round begun (the probe
// before), one cell measured into it, the round ended (the canary, the probe after).
template <class S>
Round BeginRound(const Plan& plan, int worker, int round, bool counters) {
    Round r{.worker = worker, .round = round, .ticks = std::vector<double>(plan.cells.size())};
    if (counters) {
        r.cycles.resize(plan.cells.size());
        r.instructions.resize(plan.cells.size());
    }
    r.ticksPerCycle = ProbeTicksPerCycle<S>(); // the probe before, until EndRound
    r.stateCycles = ProbeStateCycles<S>(r.ticksPerCycle);
    r.processor = valbench::platform::CurrentProcessor();
    return r;
}

// The draw of a round's visit: what its order, its walks and its stack offsets are drawn from.
inline int VisitDraw(int round, int visit) {
    return round * kVisits + visit;
}

// What cell c reads or writes at draw `draw` of `worker`: a cold cell walks its texts in an
// order new in every visit of every round of every worker.
inline CellData RoundData(const Cell& cell, std::uint64_t seed, int worker, int draw) {
    CellData data = cell.Data();
    data.orderSeed = seed ^ SeedOf(cell.name) ^ (static_cast<std::uint64_t>(worker) << 32) ^
                     static_cast<std::uint64_t>(draw);
    return data;
}

// Runs `f` with the stack `bytes` lower than it would be. Where a subject's stack lies against
// the addresses of its texts and tables decides whether its loads wait on stores they only seem
// to alias (the same address bits below 4 KB), and the system puts each process's stack at
// another offset. A measurement at an offset drawn afresh each time takes the cost over layouts,
// in every worker alike, rather than over the few layouts a run's workers happen to get
// (docs/lab.md, "Why five visits", has the spreads with and without).
template <class F>
__attribute__((noinline)) valbench::CycleCount AtStackOffset(std::size_t bytes, F& f) {
    void* gap = __builtin_alloca(bytes + 16);
    asm volatile("" : : "r"(gap) : "memory");
    return f();
}

inline std::size_t StackOffset(std::uint64_t seed, std::size_t c, int worker, int draw) {
    SplitMix64 random{seed ^ (0x5157ACull * (c + 1)) ^ (static_cast<std::uint64_t>(worker) << 44) ^
                      static_cast<std::uint64_t>(draw) * 0xD1B54A32D192ED03ull};
    return 16 * random.Below(256);
}

// Cell c's ticks per call at one visit: the careful measurement of its block.
template <class S>
double MeasureTicks(const Plan& plan, std::size_t c, std::uint64_t seed, int worker, int draw) {
    const CellData data = RoundData(plan.cells[c], seed, worker, draw);
    auto measure = [&] { return plan.cells[c].subject->measure(data); };
    return static_cast<double>(AtStackOffset(StackOffset(seed, c, worker, draw), measure)) /
           static_cast<double>(data.Calls());
}

// A visit's figure into the round's: the smallest reading of its visits. A careful measurement
// that comes out at 0 or below is no reading: the calibration it subtracts took longer than the
// whole block (a serialising read can trap to the hypervisor), and as the smallest it would win
// the round. A round without a reading of a cell keeps NaN there, which no figure counts.
inline void KeepSmallest(double& kept, double value, int visit) {
    if (visit == 0) kept = NAN;
    if (value > 0 && !(value >= kept)) kept = value;
}

// Visit `visit` (0 to kVisits - 1) of cell c in round r: its ticks, and its counts when the
// core's counters are read, each kept if smaller than the round's so far.
template <class S>
void MeasureCell(const Plan& plan, std::size_t c, std::uint64_t seed, int visit, Round& r) {
    const int draw = VisitDraw(r.round, visit);
    KeepSmallest(r.ticks[c], MeasureTicks<S>(plan, c, seed, r.worker, draw), visit);
    if (!r.cycles.empty()) {
        // The same block again, plainly, between two readings of the core's counters.
        const Cell& cell = plan.cells[c];
        const CellData data = RoundData(cell, seed, r.worker, draw);
        const double calls = static_cast<double>(data.Calls());
        const valbench::platform::CoreCounts start = valbench::platform::ReadCoreCounters();
        cell.subject->run(data);
        const valbench::platform::CoreCounts end = valbench::platform::ReadCoreCounters();
        KeepSmallest(r.cycles[c], static_cast<double>(end.cycles - start.cycles) / calls, visit);
        KeepSmallest(r.instructions[c],
                     static_cast<double>(end.instructions - start.instructions) / calls, visit);
    }
}

template <class S>
void EndRound(const Canary& canary, Round& r) {
    const double before = r.ticksPerCycle;
    r.canary = MeasureCanary<S>(canary);
    const double after = ProbeTicksPerCycle<S>();
    r.ticksPerCycle = (before + after) / 2;
    r.clockMoved = std::fabs(after - before) > kClockMovedPercent / 100 * r.ticksPerCycle;
    // The round is as slow as its slower end: a processor that turned slow within it ran some of
    // its cells slow.
    r.stateCycles = std::fmax(r.stateCycles, ProbeStateCycles<S>(after));
}

// A round of a worker that runs on its own: kVisits times over, every cell in the visit's
// order, and beside each one its baseline again, just before or just after it (by turns), so
// that a ratio is taken from measurements milliseconds apart; a cell's ticks and the baseline's
// beside it are the smallest of their visits. A processor shared with other guests changes its
// speed from one moment to the next; visits spread over the round find its fastest
// (docs/lab.md, "Why five visits", has what was measured).
template <class S>
Round MeasureRound(const Plan& plan, const Canary& canary, std::uint64_t seed, int worker,
                   int round, bool counters) {
    Round r = BeginRound<S>(plan, worker, round, counters);
    r.beside.assign(plan.cells.size(), 0);
    for (int visit = 0; visit < kVisits; ++visit) {
        const int draw = VisitDraw(round, visit);
        const std::vector<std::size_t> order = RoundOrder(plan.cells.size(), seed, worker, draw);
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::size_t c = order[k];
            const int b = plan.cells[c].baseline;
            const bool paired = b >= 0 && static_cast<std::size_t>(b) != c;
            const bool before = (k + static_cast<std::size_t>(draw)) % 2 == 0;
            auto besideIt = [&] {
                KeepSmallest(r.beside[c],
                             MeasureTicks<S>(plan, static_cast<std::size_t>(b), seed, worker, draw),
                             visit);
            };
            if (paired && before) besideIt();
            MeasureCell<S>(plan, c, seed, visit, r);
            if (paired && !before) besideIt();
        }
    }
    EndRound<S>(canary, r);
    return r;
}

// The time-stamp counter's rate, measured against the monotonic clock over `milliseconds`.
template <class S>
double MeasureTscHz(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    const valbench::CycleCount c0 = S::ReadTimeStampCounter();
    Clock::time_point t1;
    do {
        t1 = Clock::now();
    } while (t1 - t0 < std::chrono::milliseconds(milliseconds));
    const valbench::CycleCount c1 = S::ReadTimeStampCounter();
    return static_cast<double>(c1 - c0) / std::chrono::duration<double>(t1 - t0).count();
}

} // namespace lab
