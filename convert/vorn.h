// Vorn: the register-only converter of a zero-terminated text to a signed 32-bit integer.
#pragma once

#include <cstdint>

#include "runtime/kept_call.h"

namespace valbench {

// Reads up to the first zero byte. Digits build the value (wrapping in 32 bits), a minus anywhere
// before the point makes the result negative, a point ends the pass, other bytes are skipped.
// An empty text reads nothing past its terminator.
VALBENCH_KEPT_CALL std::int32_t Vorn(const char* text);

} // namespace valbench
