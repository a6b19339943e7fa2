// The machine from /proc and /sys.
#include "../machine.h"

#include <cstdlib>
#include <fstream>
#include <thread>

namespace valbench::platform {

namespace {

// A file that cannot be opened gives an empty string, which the callers below take as "the system
// does not say".
std::string ReadLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

} // namespace

MachineDescription DescribeMachine() {
    MachineDescription m;
    m.numCpus = static_cast<int>(std::thread::hardware_concurrency());
    m.hostName = ReadLine("/proc/sys/kernel/hostname");
    if (m.hostName.empty()) m.hostName = "unknown";
    const std::string governor = ReadLine("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    // A machine without a governor file counts as not scaled.
    m.cpuScalingEnabled = !governor.empty() && governor != "performance";
    for (int i = 0; i < 8; ++i) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i);
        const std::string level = ReadLine(dir + "/level");
        // The entries are numbered from 0 without gaps, so the first missing one ends the list.
        if (level.empty()) break;
        std::string size = ReadLine(dir + "/size");
        // atoll stops at the unit letter: "32K" gives 32, then 32 * 1024 = 32768 bytes.
        long long bytes = std::atoll(size.c_str());
        if (!size.empty() && size.back() == 'K') bytes *= 1024;
        if (!size.empty() && size.back() == 'M') bytes *= 1024 * 1024;
        // "0-3" or "0,8" or "5": the CPUs that share the cache.
        const std::string shared = ReadLine(dir + "/shared_cpu_list");
        // One more than the commas: "5" gives 1 and "0,8" gives 2.
        int sharing = 1;
        for (char ch : shared) sharing += ch == ',' ? 1 : 0;
        const std::size_t dash = shared.find('-');
        if (dash != std::string::npos && shared.find(',') == std::string::npos) {
            // A single range counts both its ends: for "0-3", atoi reads 3 after the dash and 0
            // before it, so 3 - 0 + 1 = 4.
            sharing = std::atoi(shared.c_str() + dash + 1) - std::atoi(shared.c_str()) + 1;
        }
        m.caches.push_back(
            CacheDescription{ReadLine(dir + "/type"), std::atoi(level.c_str()), bytes, sharing});
    }
    return m;
}

} // namespace valbench::platform
