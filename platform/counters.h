// The core's own counters of cycles and instructions, where the system lets a program read them
// (perf_event_open on Linux). Virtual machines often do not: then the caller estimates.
#pragma once

#include <cstdint>
#include <string>

namespace valbench::platform {

struct CoreCounts {
    std::uint64_t cycles;
    std::uint64_t instructions;
};

// Opens both counters for this process, user space only. false, with `why`, when they cannot be
// had; the caller then goes without.
bool OpenCoreCounters(std::string& why);
// The counts since the open. Only after a successful open.
CoreCounts ReadCoreCounters();
void CloseCoreCounters();

} // namespace valbench::platform
