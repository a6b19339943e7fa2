// The counting and failure injection shared by both platforms. The platform files call these
// around their real allocators.
#include "fault_hooks.h"
#include "fault_hooks_internal.h"

namespace valbench::platform {

namespace internal {
constinit thread_local TextStorageCounters tTextStorageCounters{};
constinit thread_local std::int64_t tTextStorageFailCountdown = 0;
} // namespace internal

namespace {

bool gFailTls = false;
bool gFailGlobalAlloc = false;
bool gFailCounterOpen = false;

} // namespace

TextStorageCounters ReadTextStorageCounters() {
    return internal::tTextStorageCounters;
}

void ArmTextStorageFailure(std::int64_t nth) {
    internal::tTextStorageFailCountdown = nth;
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
