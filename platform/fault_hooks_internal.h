// What the two platform implementations ask of the fault hooks. Private to platform/.
#pragma once

#include <cstdint>

#include "fault_hooks.h"

namespace platform::internal {

// Every text request and release goes through these, so they are inline: the run-time makes and
// frees a short text for every number it writes.
extern TextStorageCounters gTextStorageCounters;
extern std::int64_t gTextStorageFailCountdown;

// Counts the armed request down; the one that reaches zero fails, once.
inline bool TextStorageRequestMustFail() {
    return gTextStorageFailCountdown > 0 && --gTextStorageFailCountdown == 0;
}

inline void CountTextStorageResult(bool made) {
    if (made) {
        ++gTextStorageCounters.allocations;
        ++gTextStorageCounters.live;
    } else {
        ++gTextStorageCounters.failures;
    }
}

inline void CountTextStorageRelease() {
    ++gTextStorageCounters.releases;
    --gTextStorageCounters.live;
}

bool TakeTlsFailure();
bool TakeGlobalAllocFailure();
bool TakeCounterOpenFailure();

} // namespace platform::internal
