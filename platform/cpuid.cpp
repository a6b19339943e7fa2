/*
 * Asks the CPUID instruction for the brand string, the hypervisor bit and the invariant counter
 * bit, checking the highest extended leaf before using an extended answer.
 */
#include "cpuid.h"

#include <cstdint>
#include <cstring>

namespace valbench::platform {

namespace {

struct Registers {
    std::uint32_t a, b, c, d;
};

Registers Cpuid(std::uint32_t leaf) {
    Registers r;
    asm volatile("cpuid" : "=a"(r.a), "=b"(r.b), "=c"(r.c), "=d"(r.d) : "a"(leaf), "c"(0));
    return r;
}

} // namespace

CpuInfo ReadCpuInfo() {
    CpuInfo info{"unknown x86", false, false};
    info.hypervisor = (Cpuid(1).c >> 31) & 1;
    const std::uint32_t extended = Cpuid(0x80000000).a;
    if (extended >= 0x80000004) {
        char brand[49] = {};
        for (std::uint32_t i = 0; i < 3; ++i) {
            const Registers r = Cpuid(0x80000002 + i);
            // Each leaf gives 16 characters in the order a, b, c, d, which the struct's layout
            // keeps; the 49th byte stays zero and ends the string.
            std::memcpy(brand + 16 * i, &r, 16);
        }
        std::string model = brand;
        model.erase(0, model.find_first_not_of(' '));
        model.erase(model.find_last_not_of(' ') + 1);
        if (!model.empty()) info.model = model;
    }
    if (extended >= 0x80000007) info.invariantTsc = (Cpuid(0x80000007).d >> 8) & 1;
    return info;
}

} // namespace valbench::platform
