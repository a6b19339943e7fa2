// Timing one subject with the programs' own careful measurement (MeasureMinCycles): serialised
// readings, raised priority, the minimum over trials, the empty measurement subtracted. Each
// block calls the subject directly once per input.
#pragma once

#include <vector>

#include "bench/keep.h"
#include "bench/timing.h"
#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "subjects.h"

inline constexpr std::int32_t kLabTrials = 100;

// A float or long double result counts as used (it goes through memory, for every such subject
// alike).
template <class T>
inline void KeepResult(const T& value) {
    asm volatile("" : : "g"(value));
}

template <class S, class Block>
std::vector<CycleCount> RepeatMeasurement(int repeats, Block&& block) {
    std::vector<CycleCount> results;
    for (int k = 0; k < repeats; ++k) results.push_back(MeasureMinCycles<S, kLabTrials>(block));
    return results;
}

// K block counts of a parsing subject over `texts`.
template <class S>
std::vector<CycleCount> MeasureParsing(SubjectId id, const std::vector<LabText>& texts,
                                       int repeats) {
#define VALBENCH_LAB_BLOCK(call)                                                                   \
    return RepeatMeasurement<S>(repeats, [&] {                                                     \
        for (const LabText& t : texts) KeepResult(call);                                           \
    })
    switch (id) {
    case SubjectId::kVal:
        VALBENCH_LAB_BLOCK(CallVal(t));
    case SubjectId::kValInt32:
        VALBENCH_LAB_BLOCK(CallValInt32(t));
    case SubjectId::kVall:
        VALBENCH_LAB_BLOCK(VALL(t.text));
    case SubjectId::kValf:
        VALBENCH_LAB_BLOCK(VALF(t.text));
    case SubjectId::kVal64:
        VALBENCH_LAB_BLOCK(VAL64(t.text));
    case SubjectId::kVorn:
        VALBENCH_LAB_BLOCK(Vorn(t.begin));
    case SubjectId::kFromCharsInt32:
        VALBENCH_LAB_BLOCK(CallFromCharsInt32(t));
    case SubjectId::kStrtol:
        VALBENCH_LAB_BLOCK(CallStrtol(t));
    case SubjectId::kFromCharsDouble:
        VALBENCH_LAB_BLOCK(CallFromCharsDouble(t));
    case SubjectId::kStrtod:
        VALBENCH_LAB_BLOCK(CallStrtod(t));
    case SubjectId::kStrtold:
        VALBENCH_LAB_BLOCK(CallStrtold(t));
    case SubjectId::kFastFloat:
        VALBENCH_LAB_BLOCK(CallFastFloat(t));
    default:
        return {};
    }
#undef VALBENCH_LAB_BLOCK
}

// K block counts of a formatting subject over `numbers`.
template <class S>
std::vector<CycleCount> MeasureFormatting(SubjectId id, const std::vector<long double>& numbers,
                                          int repeats) {
    char buffer[32];
    switch (id) {
    case SubjectId::kNumToText:
        return RepeatMeasurement<S>(repeats, [&] {
            for (long double n : numbers) KeepResult(CallNumToText(n));
        });
    case SubjectId::kSnprintf:
        return RepeatMeasurement<S>(repeats, [&] {
            for (long double n : numbers) KeepResult(CallSnprintf(n, buffer));
        });
    case SubjectId::kToChars:
        return RepeatMeasurement<S>(repeats, [&] {
            for (long double n : numbers) KeepResult(CallToChars(n, buffer));
        });
    default:
        return {};
    }
}
