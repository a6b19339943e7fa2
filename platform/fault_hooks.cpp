// The counting and failure injection shared by both platforms. The platform files call these
// around their real allocators.
#include "fault_hooks.h"
#include "fault_hooks_internal.h"

namespace valbench::platform {

namespace internal {
constinit thread_local ThreadTextStorageHooks tTextStorageHooks{};
std::atomic<bool> gWatchingTextStorage{false};
} // namespace internal

namespace {

// One set for the whole process, unlike the per-thread countdown, and not atomic: arming and
// taking must not overlap on two threads.
bool gFailTls = false;
bool gFailGlobalAlloc = false;
bool gFailCounterOpen = false;

} // namespace

void WatchTextStorage() {
    internal::gWatchingTextStorage.store(true, std::memory_order_relaxed);
}

TextStorageCounters ReadTextStorageCounters() {
    // Blocks made before the watching began but released after it can take `live` below zero.
    WatchTextStorage();
    return internal::tTextStorageHooks.counters;
}

void ArmTextStorageFailure(std::int64_t nth) {
    WatchTextStorage();
    // With 3, two requests pass and the third brings the countdown to 0 and fails; later ones
    // pass.
    internal::tTextStorageHooks.failCountdown = nth;
}

void ArmTlsFailure() {
    gFailTls = true;
}

void ArmGlobalAllocFailure() {
    gFailGlobalAlloc = true;
}

void ArmCounterOpenFailure() {
    gFailCounterOpen = true;
}

namespace internal {

bool TakeTlsFailure() {
    // Taking clears the flag, so arming twice before a take still fails one call.
    bool armed = gFailTls;
    gFailTls = false;
    return armed;
}

bool TakeGlobalAllocFailure() {
    bool armed = gFailGlobalAlloc;
    gFailGlobalAlloc = false;
    return armed;
}

bool TakeCounterOpenFailure() {
    bool armed = gFailCounterOpen;
    gFailCounterOpen = false;
    return armed;
}

} // namespace internal
} // namespace valbench::platform
