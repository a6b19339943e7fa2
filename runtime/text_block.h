// The layout of a text's storage block, in one place: a 32-bit byte count, the bytes, then a zero
// byte. A handle is the address of the first byte, so the count lies in the four bytes before it
// and the zero byte right after the last one. Bytes may be zeros: the length is the count.
//
// The platform's allocator lays blocks out this way (SysAllocStringByteLen); everything else that
// reads a block, or lays one out in memory of its own (literals aside), goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace valbench {

inline constexpr std::size_t kTextCountSize = sizeof(std::uint32_t);

// The count stored before the text that starts at `text`.
inline std::uint32_t TextBlockCount(const unsigned char* text) {
    std::uint32_t count;
    std::memcpy(&count, text - kTextCountSize, kTextCountSize);
    return count;
}

// How many 32-bit words hold a block of `n` text bytes: count, bytes and zero byte. Whole words
// keep the count aligned.
constexpr std::size_t TextBlockWords(std::size_t n) {
    return 1 + (n + 1 + kTextCountSize - 1) / kTextCountSize;
}

// Lays a block holding `bytes` out in `words` (room for TextBlockWords(bytes.size())) and returns
// the address of its first text byte. The caller keeps the memory; nothing is ever released.
inline char* LayOutTextBlock(std::uint32_t* words, std::string_view bytes) {
    words[0] = static_cast<std::uint32_t>(bytes.size());
    auto* text = reinterpret_cast<char*>(words + 1);
    if (!bytes.empty()) std::memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    return text;
}

} // namespace valbench
