#include "../counters.h"

#include "../fault_hooks_internal.h"

namespace valbench::platform {

// Windows gives no user-mode program its core counters without a driver.
bool OpenCoreCounters(std::string& why) {
    internal::TakeCounterOpenFailure();
    why = "no core counters for user programs on Windows";
    return false;
}

CoreCounts ReadCoreCounters() {
    return CoreCounts{0, 0};
}

void CloseCoreCounters() {}

} // namespace valbench::platform
