// A DynString holding given bytes for the length of a test, released at the end of the scope.
#pragma once

#include <cstring>
#include <string_view>

#include "runtime/text.h"

namespace valbench {

struct OwnedText {
    DynString text;

    explicit OwnedText(std::string_view bytes) {
        TempStack stack{};
        text.word = TextAlloc(stack, static_cast<std::int32_t>(bytes.size()));
        if (text.word != 0)
            std::memcpy(reinterpret_cast<void*>(text.word), bytes.data(), bytes.size());
    }
    ~OwnedText() { TextRelease(text); }
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
};

// Bytes with zeros inside, written as an ordinary literal: Bytes("12\0" "34").
template <std::size_t N>
constexpr std::string_view Bytes(const char (&literal)[N]) {
    return std::string_view(literal, N - 1);
}

} // namespace valbench
