/*
 * Answers the simulator calls where Valgrind cannot run: finding and running it fail with a
 * reason, and the counting marks do nothing, so callers can make them without a platform test.
 */
#include "../simulator.h"

namespace valbench::platform {

bool FindValgrind(std::string&, std::string& why) {
    why = "Valgrind runs on Linux only, and this is the Windows build";
    return false;
}

int RunUnderValgrind(const std::string&, const std::vector<std::string>&, const std::string&,
                     const std::vector<std::string>&,
                     const std::function<void(const std::string&)>&, std::string& why) {
    why = "Valgrind runs on Linux only, and this is the Windows build";
    return -1;
}

bool UnderValgrind() {
    return false;
}

void StartCounting() {}

void StopCounting(const char*) {}

} // namespace valbench::platform
