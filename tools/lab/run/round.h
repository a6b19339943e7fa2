// What a worker measures and the parent gathers: a round is every cell of the plan, each the
// smallest of its visits, with the clock factor and the canary of that round.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace lab {

struct WorkerInfo {
    int worker = 0;
    double tscHz = 0;
    bool counters = false; // the core's counters could be read
    std::string why{};     // why not
    double tickStep = 1;   // the time-stamp counter's step, in ticks (MeasureTickStep)
    std::string plan{};    // the digest of the worker's plan (PlanDigest)
};

struct Round {
    int worker = 0;
    int round = 0;
    double ticksPerCycle = 1;     // the round's clock factor: mean of the probes before and after
    bool clockMoved = false;      // the two probes differ by more than kClockMovedPercent
    std::vector<double> ticks{};  // per cell: ticks per call
    std::vector<double> cycles{}; // per cell: core cycles per call from the counters, if any
    std::vector<double> instructions{}; // per cell: instructions per call, if any
    // Per cell: its baseline's ticks per call, measured right beside it in this round (0 for a
    // cell without one, or that is its own); empty when the worker did not (a paced worker).
    std::vector<double> beside{};
    // Ticks of the canary's block in this round: a fixed piece of work that tells how busy the
    // machine was, reported with every round. No figure is chosen by it: a processor's speed
    // moves within a round (docs/lab.md, "Why five visits"), so one reading a round cannot tell
    // which of its cells ran on a busy processor (the ratios judge that pair by pair, by the
    // baseline beside each).
    double canary = 0;
    // The state probe's cycles (ProbeStateCycles), the slower of its readings at the round's start
    // and end: whether the processor was in its fast or its slow state (RoundIsFast). NaN when
    // not measured (a run saved before the probe).
    double stateCycles = NAN;
    int processor = -1; // the one the round began on, -1 when the system cannot tell
};

inline constexpr double kClockMovedPercent = 3.0;

struct Gathered {
    std::vector<WorkerInfo> workers;
    std::vector<Round> rounds;
};

// The counter's step over the gathered workers (their median; 1 without workers).
double TickStep(const Gathered& gathered);

} // namespace lab
