// What the two platforms' process code shares.
#pragma once

#include <string>

namespace valbench::platform {

// Moves the first whole line of `pending` into `line`, without its end (nor a carriage return
// before it); false when `pending` holds no line end yet.
inline bool TakeLine(std::string& pending, std::string& line) {
    const std::size_t end = pending.find('\n');
    if (end == std::string::npos) return false;
    line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

} // namespace valbench::platform
