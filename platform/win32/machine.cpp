// The machine from the Windows API: the computer's name and its logical processors and caches.
#include "../machine.h"

#include <windows.h>

#include <vector>

namespace valbench::platform {

MachineDescription DescribeMachine() {
    MachineDescription m;
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    m.hostName = GetComputerNameA(name, &size) ? std::string(name, size) : "unknown";
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    m.numCpus = static_cast<int>(info.dwNumberOfProcessors);
    DWORD bytes = 0;
    GetLogicalProcessorInformation(nullptr, &bytes);
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(
        bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!entries.empty() && GetLogicalProcessorInformation(entries.data(), &bytes)) {
        for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& e : entries) {
            // The caches of the first processor, as on Linux: one entry per level and type.
            if (e.Relationship != RelationCache || (e.ProcessorMask & 1) == 0) continue;
            static const char* const kTypes[] = {"Unified", "Instruction", "Data", "Trace"};
            int sharing = 0;
            for (ULONG_PTR mask = e.ProcessorMask; mask; mask &= mask - 1) ++sharing;
            m.caches.push_back(
                CacheDescription{e.Cache.Type <= CacheTrace ? kTypes[e.Cache.Type] : "Unified",
                                 e.Cache.Level, static_cast<long long>(e.Cache.Size), sharing});
        }
    }
    return m;
}

} // namespace valbench::platform
