// The services the programs time and report with: the processor's time-stamp counter and the
// operating system through platform/.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "timing.h"

namespace valbench {

struct RealServices {
    // RDTSC alone. The "memory" clobber keeps the compiler from moving the timed calls across
    // the reading; it adds no instruction.
    static CycleCount ReadTimeStampCounter() {
        std::uint32_t low, high;
        asm volatile("rdtsc" : "=a"(low), "=d"(high) : : "memory");
        return static_cast<CycleCount>((std::uint64_t{high} << 32) | low);
    }

    // CPUID leaf 0 as a barrier, then RDTSC. CPUID's outputs are discarded.
    static CycleCount ReadSerialisedTimeStampCounter() {
        std::uint32_t low, high;
        asm volatile("cpuid\n\trdtsc" : "=a"(low), "=d"(high) : "a"(0) : "ebx", "ecx", "memory");
        return static_cast<CycleCount>((std::uint64_t{high} << 32) | low);
    }

    static platform::ProcessHandle GetCurrentProcess() { return platform::GetCurrentProcess(); }
    static void SetPriorityClass(platform::ProcessHandle process, std::uint32_t priorityClass) {
        platform::SetPriorityClass(process, priorityClass);
    }
    static void Sleep(std::uint32_t milliseconds) { platform::Sleep(milliseconds); }
    static std::int32_t MessageBoxA(const char* text, const char* caption, std::uint32_t style) {
        return platform::MessageBoxA(text, caption, style);
    }
    // Nothing in the programs reads a routine's error state.
    static void EndOfRoutine(std::int32_t /*errorState*/) {}
};

} // namespace valbench
