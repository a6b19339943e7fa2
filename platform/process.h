// Starting this program again, for a tool that measures in fresh worker processes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Runs this program's own executable with `arguments` (after its name) and hands each line it
// writes to standard output to `onLine` as it arrives, without the line end. Standard error
// passes through. Returns the exit code; -1 when the program could not be started, with `why`.
int RunSelf(const std::vector<std::string>& arguments,
            const std::function<void(const std::string&)>& onLine, std::string& why);

} // namespace platform
