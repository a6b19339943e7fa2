// Writing the tools' output so that a failure is never taken for success: standard output
// checked to its close, and result files that appear whole or not at all.
#pragma once

#include <string>

namespace valbench::platform {

// Flushes std::cout and the C stream under it, then closes standard output. False when anything
// written to it may be lost (a full disk, a closed descriptor); `why` then says what failed.
bool FinishStandardOutput(std::string& why);

// Writes `content` to a new file beside `path` and renames it into place, so a reader sees the
// old file or the whole new one, and of two writers of one path the last wins whole. False, with
// nothing left behind and `why` set, when any step fails.
bool WriteFileWhole(const std::string& path, const std::string& content, std::string& why);

} // namespace valbench::platform
