// What the two platform implementations ask of the fault hooks. Private to platform/.
#pragma once

#include <atomic>
#include <cstdint>

#include "fault_hooks.h"

namespace valbench::platform::internal {

#if VALBENCH_FAULT_HOOKS

// Every text request and release goes through these, so they are inline: the run-time makes and
// frees a short text for every number it writes. The counts are the calling thread's own, so
// threads that make and free texts at once neither race on them nor lose counts.
struct ThreadTextStorageHooks {
    TextStorageCounters counters;
    std::int64_t failCountdown;
};
extern constinit thread_local ThreadTextStorageHooks tTextStorageHooks;
// Whether a test watches the text storage at all: set by the first hook a test calls. The
// programs never set it, so a request or release costs them one load of this flag (a plain load
// on x86: the atomic only keeps threads that read it while a test sets it from racing) and no
// thread-local access.
extern std::atomic<bool> gWatchingTextStorage;

inline bool WatchingTextStorage() {
    return gWatchingTextStorage.load(std::memory_order_relaxed);
}

// Counts the armed request down; the one that reaches zero fails, once.
inline bool TextStorageRequestMustFail() {
    if (!WatchingTextStorage()) return false;
    ThreadTextStorageHooks& hooks = tTextStorageHooks;
    return hooks.failCountdown > 0 && --hooks.failCountdown == 0;
}

inline void CountTextStorageResult(bool made) {
    if (!WatchingTextStorage()) return;
    ThreadTextStorageHooks& hooks = tTextStorageHooks;
    if (made) {
        ++hooks.counters.allocations;
        ++hooks.counters.live;
    } else {
        ++hooks.counters.failures;
    }
}

inline void CountTextStorageRelease() {
    if (!WatchingTextStorage()) return;
    ThreadTextStorageHooks& hooks = tTextStorageHooks;
    ++hooks.counters.releases;
    --hooks.counters.live;
}

bool TakeTlsFailure();
bool TakeGlobalAllocFailure();
bool TakeCounterOpenFailure();

#else
// The build inside the installed library: nothing is ever armed or counted.
constexpr bool TextStorageRequestMustFail() {
    return false;
}
constexpr void CountTextStorageResult(bool) {}
constexpr void CountTextStorageRelease() {}
constexpr bool TakeTlsFailure() {
    return false;
}
constexpr bool TakeGlobalAllocFailure() {
    return false;
}
constexpr bool TakeCounterOpenFailure() {
    return false;
}
#endif

} // namespace valbench::platform::internal
