/*
 * Gives a scratch file its name and moves it over the final one.
 */
#include "../files_internal.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace valbench::platform::internal {

// The process id separates processes and the counter separates calls: in process 41, "a" gives
// "a.tmp-41-0", then "a.tmp-41-1".
std::string TemporaryNameBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

bool RenameOver(const std::string& from, const std::string& to, std::string& why) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true; // replaces atomically
    why = std::strerror(errno);
    return false;
}

} // namespace valbench::platform::internal
