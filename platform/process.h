// Starting this program again, for a tool that measures in fresh worker processes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace valbench::platform {

#ifdef _WIN32
inline constexpr const char* kExecutableSuffix = ".exe";
inline constexpr const char* kNullDevice = "NUL";
#else
inline constexpr const char* kExecutableSuffix = "";
inline constexpr const char* kNullDevice = "/dev/null";
#endif

// Runs `program` (a path) with `arguments` (after its name) and hands each line it writes to
// standard output to `onLine` as it arrives, without the line end. Standard error passes
// through. Returns the exit code; -1 when the program could not be started, with `why`.
int RunReadingLines(const std::string& program, const std::vector<std::string>& arguments,
                    const std::function<void(const std::string&)>& onLine, std::string& why);

// The same with this program's own executable.
int RunSelf(const std::vector<std::string>& arguments,
            const std::function<void(const std::string&)>& onLine, std::string& why);

// The folder this program's executable lies in, without a separator at its end.
std::string SelfDirectory();

// Runs `program` with `arguments`, standard input read from the file `input` and standard
// output written to the file `output`, and waits for it. Returns its exit code; -1 when it could
// not be started, with `why`.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input, const std::string& output, std::string& why);

} // namespace valbench::platform
