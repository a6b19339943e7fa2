// The two ways the benchmark counts processor ticks: a plain reading around a quick block, and
// the careful measurement, the smallest of RepCount serialised trials less the cost of an empty
// one, at raised priority.
//
// `S` is the services type: the real one reads the time-stamp counter and calls the operating
// system (real_services.h); tests give a scripted counter and record the calls.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "runtime/x87.h"

namespace valbench {

// A signed 64-bit count of time-stamp ticks.
using CycleCount = std::int64_t;

// Where a minimum starts: a 32-bit constant widened, not the largest 64-bit value.
inline constexpr CycleCount kInitialMinimum = 2000000000;

// The careful measurement's storage. Module-level, zeroed by the frame at start-up, shared by the
// three measurements.
struct CarefulSlots {
    CycleCount start;
    CycleCount end;
    CycleCount calibrationMinimum;
    CycleCount blockMinimum;
    std::int32_t trial;
};

extern CarefulSlots gCarefulSlots;

// a - b as the exact 64-bit two's-complement difference (readings are unsigned counters taken as
// signed, so the difference may wrap).
inline CycleCount TickDifference(CycleCount a, CycleCount b) {
    return static_cast<CycleCount>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// One plain reading of the counter, with no serialising instruction around it.
template <class S>
inline void ReadCycleCounter(CycleCount& reading) {
    reading = S::ReadTimeStampCounter();
}

// The priority class of the whole process. Operating-system calls may leave another control
// word behind, so the standing one is loaded after each.
template <class S>
void SetProcessPriority(std::uint32_t priorityClass) {
    platform::ProcessHandle process = S::GetCurrentProcess();
    x87::LoadStandingControlWord();
    S::SetPriorityClass(process, priorityClass); // result ignored: a failure is not noticed
    x87::LoadStandingControlWord();
}

// When the block trials of a measurement may stop before RepCount: once `trials` of them have
// run and they have taken `ticks` in all, counted from each trial's own two readings. A trial of
// a long block is long enough that a few find its minimum, and a hundred of them would take tens
// of milliseconds; the benchmark's own measurements never stop early.
struct TrialBudget {
    std::int32_t trials;
    CycleCount ticks;
};
inline constexpr TrialBudget kEveryTrial{INT32_MAX, 0};

// The careful measurement of one block (a loop of RepCount direct calls, inlined here):
//   1. both minima := 2,000,000,000;  2. priority high;
//   3. calibration: RepCount trials of two serialised readings back to back;
//   4. Sleep(0);  5. RepCount trials (fewer within a budget) of a serialised reading, the block,
//      a serialised reading;
//   6. priority normal;  7. return block minimum - calibration minimum.
// Only a strictly shorter trial replaces a minimum, and the comparison follows the end reading,
// outside the measured interval, as does the test of the budget. Nothing but the slots carries
// over between measurements.
template <class S, std::int32_t RepCount, class Block>
CycleCount MeasureMinCycles(Block&& block, TrialBudget budget = kEveryTrial) {
    CarefulSlots& c = gCarefulSlots;
    c.calibrationMinimum = kInitialMinimum;
    c.blockMinimum = kInitialMinimum;
    SetProcessPriority<S>(platform::kHighPriorityClass);

    for (c.trial = 1; c.trial <= RepCount; ++c.trial) {
        c.start = S::ReadSerialisedTimeStampCounter();
        c.end = S::ReadSerialisedTimeStampCounter();
        const CycleCount d = TickDifference(c.end, c.start);
        if (d < c.calibrationMinimum) c.calibrationMinimum = d;
    }

    S::Sleep(0);
    x87::LoadStandingControlWord();

    CycleCount spent = 0;
    for (c.trial = 1; c.trial <= RepCount; ++c.trial) {
        c.start = S::ReadSerialisedTimeStampCounter();
        block();
        c.end = S::ReadSerialisedTimeStampCounter();
        const CycleCount d = TickDifference(c.end, c.start);
        if (d < c.blockMinimum) c.blockMinimum = d;
        spent += d;
        if (c.trial >= budget.trials && spent >= budget.ticks) break;
    }

    SetProcessPriority<S>(platform::kNormalPriorityClass);
    c.blockMinimum = TickDifference(c.blockMinimum, c.calibrationMinimum);
    return c.blockMinimum;
}

} // namespace valbench
