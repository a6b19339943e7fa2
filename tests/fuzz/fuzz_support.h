// Shared by the fuzz targets: the standing control word, and a text in the run-time's block
// layout made from the fuzzer's bytes.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "runtime/text.h"
#include "runtime/x87.h"

namespace valbench {

inline void EnsureStandingControlWord() {
    static const bool loaded = (x87::LoadStandingControlWord(), true);
    (void)loaded;
}

// Exactly the bytes, in a block of their own, and ASan sees any read past the zero after them:
// the block is whole words, so the bytes between that zero and the block's end (up to three)
// are poisoned by hand, whatever the text's length.
struct FuzzText {
    std::vector<std::uint32_t> storage;
    DynString text;
    char* past = nullptr; // the first byte after the zero
    std::size_t poisoned = 0;

    explicit FuzzText(std::string_view bytes) : storage(TextBlockWords(bytes.size())) {
        char* data = LayOutTextBlock(storage.data(), bytes);
        text.word = bytes.empty() ? 0 : reinterpret_cast<HandleWord>(data);
        past = data + bytes.size() + 1;
        poisoned = static_cast<std::size_t>(
            reinterpret_cast<char*>(storage.data() + storage.size()) - past);
        ASAN_POISON_MEMORY_REGION(past, poisoned);
    }
    ~FuzzText() { ASAN_UNPOISON_MEMORY_REGION(past, poisoned); }
    FuzzText(const FuzzText&) = delete;
    FuzzText& operator=(const FuzzText&) = delete;
};

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            __builtin_printf("property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

} // namespace valbench
