// The lab's random generator for what a run draws (round orders, walks, stack offsets, a corpus
// file's sample, the intervals): the same sequence on every platform and compiler, so a seed
// fixes it everywhere. The built-in corpora are made by a generator of their own in corpus.cpp,
// fixed with their texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lab {

// SplitMix64: a 64-bit counter through a fixed mixing function.
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); } // 0 .. n-1
};

// A seed from a name (64-bit FNV-1a), the same on every platform: std::hash is not, and differs
// between a 32-bit and a 64-bit build.
constexpr std::uint64_t SeedOf(std::string_view name) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

} // namespace lab
