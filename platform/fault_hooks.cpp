// The counting and failure injection shared by both platforms. The platform files call these
// around their real allocators.
#include "fault_hooks.h"
#include "fault_hooks_internal.h"

namespace platform {
namespace {

TextStorageCounters gCounters{};
std::int64_t gFailCountdown = 0;
bool gFailTls = false;
bool gFailGlobalAlloc = false;
bool gFailCounterOpen = false;

} // namespace

TextStorageCounters ReadTextStorageCounters() {
    return gCounters;
}

void ArmTextStorageFailure(std::int64_t nth) {
    gFailCountdown = nth;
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

// Counts the armed request down; the one that reaches zero fails, once.
bool TextStorageRequestMustFail() {
    return gFailCountdown > 0 && --gFailCountdown == 0;
}

void CountTextStorageResult(bool made) {
    if (made) {
        ++gCounters.allocations;
        ++gCounters.live;
    } else {
        ++gCounters.failures;
    }
}

void CountTextStorageRelease() {
    ++gCounters.releases;
    --gCounters.live;
}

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
} // namespace platform
