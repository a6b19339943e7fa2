// What the two platform implementations ask of the fault hooks. Private to platform/.
#pragma once

#include <cstdint>

#include "fault_hooks.h"

namespace valbench::platform::internal {

// Every text request and release goes through these, so they are inline: the run-time makes and
// frees a short text for every number it writes. They are the calling thread's own, so threads
// that make and free texts at once neither race on them nor lose counts.
extern constinit thread_local TextStorageCounters tTextStorageCounters;
extern constinit thread_local std::int64_t tTextStorageFailCountdown;

// Counts the armed request down; the one that reaches zero fails, once.
inline bool TextStorageRequestMustFail() {
    return tTextStorageFailCountdown > 0 && --tTextStorageFailCountdown == 0;
}

inline void CountTextStorageResult(bool made) {
    if (made) {
        ++tTextStorageCounters.allocations;
        ++tTextStorageCounters.live;
    } else {
        ++tTextStorageCounters.failures;
    }
}

inline void CountTextStorageRelease() {
    ++tTextStorageCounters.releases;
    --tTextStorageCounters.live;
}

bool TakeTlsFailure();
bool TakeGlobalAllocFailure();
bool TakeCounterOpenFailure();

} // namespace valbench::platform::internal
