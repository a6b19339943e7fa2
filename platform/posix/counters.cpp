/*
 * Counts the processor cycles and instructions of the calling thread through two perf_event
 * descriptors kept for the whole process. OpenCoreCounters comes first; counting starts there,
 * because the events are not created disabled. A measurement is therefore the difference between
 * two reads.
 */
#include "../counters.h"

#include <cerrno>
#include <cstring>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "../fault_hooks_internal.h"

namespace valbench::platform {
namespace {

int gCycles = -1;
int gInstructions = -1;

// Process 0 and processor -1 mean the calling thread, wherever it runs; kernel and hypervisor work
// is left out.
int OpenCounter(std::uint64_t config, int group) {
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = config;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    return static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, group, 0));
}

// A failed or short read gives 0, which looks like a count of zero.
std::uint64_t ReadCounter(int fd) {
    std::uint64_t value = 0;
    if (read(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return 0;
    return value;
}

} // namespace

bool OpenCoreCounters(std::string& why) {
    if (internal::TakeCounterOpenFailure()) {
        why = "perf_event_open: refused (test hook)";
        return false;
    }
    gCycles = OpenCounter(PERF_COUNT_HW_CPU_CYCLES, -1);
    if (gCycles < 0) {
        why = std::string("perf_event_open: ") + std::strerror(errno);
        return false;
    }
    // The cycle counter leads the group, so both events are scheduled together and cover the same
    // stretches of time.
    gInstructions = OpenCounter(PERF_COUNT_HW_INSTRUCTIONS, gCycles);
    if (gInstructions < 0) {
        // The message is built before the close, which may change errno.
        why = std::string("perf_event_open: ") + std::strerror(errno);
        CloseCoreCounters();
        return false;
    }
    return true;
}

CoreCounts ReadCoreCounters() {
    return CoreCounts{ReadCounter(gCycles), ReadCounter(gInstructions)};
}

void CloseCoreCounters() {
    if (gInstructions >= 0) close(gInstructions);
    if (gCycles >= 0) close(gCycles);
    // With both at -1, a second close does nothing.
    gCycles = gInstructions = -1;
}

} // namespace valbench::platform
