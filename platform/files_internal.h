// What files.cpp needs of each platform.
#pragma once

#include <string>

namespace valbench::platform::internal {

// A name in the folder of `path` that no other process or call uses.
std::string TemporaryNameBeside(const std::string& path);

// Renames `from` to `to`, replacing a file there in one step.
bool RenameOver(const std::string& from, const std::string& to, std::string& why);

} // namespace valbench::platform::internal
