// Shared by the fuzz targets: the standing control word, and a text in the run-time's block
// layout made from the fuzzer's bytes.
#pragma once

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

// Exactly the bytes, in a block of their own (so ASan sees any read past the zero after them).
struct FuzzText {
    std::vector<std::uint32_t> storage;
    DynString text;

    explicit FuzzText(std::string_view bytes) : storage(TextBlockWords(bytes.size())) {
        char* data = LayOutTextBlock(storage.data(), bytes);
        text.word = bytes.empty() ? 0 : reinterpret_cast<HandleWord>(data);
    }
};

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            __builtin_printf("property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

} // namespace valbench
