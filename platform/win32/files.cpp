#include "../files_internal.h"

#include <atomic>
#include <process.h>
#include <windows.h>

namespace valbench::platform::internal {

std::string TemporaryNameBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(_getpid()) + "-" + std::to_string(counter++);
}

bool RenameOver(const std::string& from, const std::string& to, std::string& why) {
    // The C library's rename refuses to replace a file on Windows; this one replaces it.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    why = "cannot rename into place (error " + std::to_string(GetLastError()) + ")";
    return false;
}

} // namespace valbench::platform::internal
