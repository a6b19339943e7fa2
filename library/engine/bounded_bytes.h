// Eight bytes of a text as one little-endian word, zeros in place of the bytes past its end,
// reading nothing outside it, with plain loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace valbench::engine {

inline std::uint64_t LoadEight(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// The `count` bytes at p, 0 <= count <= 7, with zeros after them, reading nothing else: two
// overlapping 4-byte loads, or the first, middle and last byte.
inline std::uint64_t LoadShort(const unsigned char* p, std::size_t count) {
    if (count >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + count - 4, 4);
        return std::uint64_t{head} | (std::uint64_t{tail} << (8 * (count - 4)));
    }
    if (count == 0) return 0;
    const std::size_t middle = count / 2;
    return std::uint64_t{p[0]} | (std::uint64_t{p[middle]} << (8 * middle)) |
           (std::uint64_t{p[count - 1]} << (8 * (count - 1)));
}

// Plain loads. Eight or more bytes left: one load. Fewer, in a text of eight or more: the text's
// last eight bytes, shifted down past the ones already read. A text shorter than eight bytes is
// gathered into one word once, at the start, and each word is that one shifted.
class PortableBytes {
  public:
    PortableBytes(const unsigned char* begin, const unsigned char* end) : begin_(begin), end_(end) {
        const std::size_t count = static_cast<std::size_t>(end - begin);
        if (count < 8) short_ = LoadShort(begin, count);
    }

    std::uint64_t Eight(const unsigned char* p) const {
        const std::size_t left = static_cast<std::size_t>(end_ - p);
        if (left >= 8) return LoadEight(p);
        if (end_ - begin_ >= 8) return LoadEight(end_ - 8) >> (8 * (7 - left)) >> 8;
        return short_ >> (8 * (p - begin_)); // p - begin_ < 8
    }

  private:
    const unsigned char* begin_;
    const unsigned char* end_;
    std::uint64_t short_ = 0;
};

} // namespace valbench::engine
