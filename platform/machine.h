// What the machine says of itself for a benchmark's context: its name, its CPUs, whether their
// clock is scaled, and their caches.
#pragma once

#include <string>
#include <vector>

namespace valbench::platform {

struct CacheDescription {
    std::string type; // "Data", "Instruction", "Unified"
    int level = 0;
    long long size = 0; // bytes
    int numSharing = 0; // logical CPUs that share it
};

struct MachineDescription {
    std::string hostName; // "unknown" when the system does not say
    int numCpus = 0;
    bool cpuScalingEnabled = false; // a frequency governor other than "performance"
    std::vector<CacheDescription> caches;
};

MachineDescription DescribeMachine();

} // namespace valbench::platform
