/*
 * Finds Valgrind, runs a program under it, and lets the program being run mark the stretch that
 * Callgrind counts. The parent uses FindValgrind and RunUnderValgrind; the child brackets its work
 * with StartCounting and StopCounting, which do nothing outside Valgrind.
 */
#include "../simulator.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include "../process.h"

namespace valbench::platform {

bool FindValgrind(std::string& program, std::string& why) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    // The <= lets an empty last entry be tried too. For "/bin:" the second round starts at 5, the
    // length, and looks in the current folder, as an empty entry means.
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/valgrind";
        if (access(candidate.c_str(), X_OK) == 0) {
            program = candidate;
            return true;
        }
        start = end + 1;
    }
    why = "there is no valgrind on the PATH (Debian's package valgrind)";
    return false;
}

int RunUnderValgrind(const std::string& valgrind, const std::vector<std::string>& options,
                     const std::string& program, const std::vector<std::string>& arguments,
                     const std::function<void(const std::string&)>& onLine, std::string& why) {
    std::string self = program;
    if (self.empty()) {
        // Valgrind starts the path it is given: /proc/self/exe would be its own.
        char path[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) {
            why = "cannot find this program's executable";
            return -1;
        }
        self.assign(path, static_cast<std::size_t>(n));
    }
    std::vector<std::string> all = options;
    // Valgrind takes what stands before the program as its own options and what follows as the
    // program's arguments.
    all.push_back(self);
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunReadingLines(valgrind, all, onLine, why);
}

bool UnderValgrind() {
    return RUNNING_ON_VALGRIND != 0;
}

void StartCounting() {
    // The toggle flips the state rather than setting it, so collection must be off on entry, and
    // each start needs its stop.
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
}

void StopCounting(const char* label) {
    // Collection goes off before the dump, which keeps the dump's own work out of the figures
    // written under `label`.
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(label);
}

} // namespace valbench::platform
