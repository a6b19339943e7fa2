// What the processor says of itself, for the warnings a careful reader of tick counts needs.
#pragma once

#include <string>

namespace valbench::platform {

struct CpuInfo {
    std::string model; // the brand string, or "unknown x86"
    bool hypervisor;   // CPUID leaf 1, ECX bit 31: running in a virtual machine
    bool invariantTsc; // CPUID leaf 0x80000007, EDX bit 8: the counter ticks at a fixed rate
};

CpuInfo ReadCpuInfo();

} // namespace valbench::platform
