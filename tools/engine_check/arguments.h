// The checking tools' counts from the command line: whole decimal numbers, nothing else. A
// count that is no number must not become 0, for a check of no texts would say "wrong 0" and
// exit 0, a success it never earned.
#pragma once

#include <cstdint>
#include <optional>

namespace valbench::tools {

// `text` as a whole number from `least` to 2^64 - 1, or nothing if it is anything else (a sign,
// a blank, letters, a number too large).
inline std::optional<std::uint64_t> CountArgument(const char* text, std::uint64_t least) {
    if (*text == '\0') return std::nullopt;
    std::uint64_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9 || value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (value < least) return std::nullopt;
    return value;
}

} // namespace valbench::tools
