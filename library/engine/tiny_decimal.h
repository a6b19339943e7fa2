// The texts of 1 to 3 bytes ("0.1", "-.5", "12", "7."), read by their shape: each byte's kind
// (digit, point, sign, exponent letter, blank or "&", other) from a table, and the count with the
// three kinds the index of a layout that VAL's grammar gives when the library is compiled: which
// bytes are M's digits and with what weight, how many of them follow the point, or that the
// text is one for the longer reading. Each layout has its own steps, M from the bytes with its
// weights as constants and then one FILD or a load from kSmallFractions, and the layout chooses
// them by a branch.
//
// A hot text takes the same branch every time, so its value waits only for its bytes: a few
// operations, then the load. A byte loop makes M wait for each byte in turn, and M computed with
// the layout's weights as data would wait for the two table loads and a multiplication; both
// cost more on a hot "0.1" (docs/conversion.md, "`valbench::val` on one hot text").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "small_fractions.h"

namespace valbench::engine {

namespace tiny {

enum Kind : std::uint8_t { kDigit, kPoint, kPlus, kMinus, kLetter, kBlank, kOther };

// Each byte's kind. A blank here is one VAL skips (space, TAB, LF) or the "&" of a radix text:
// first, they leave the text to the longer reading; later, they end the number as any other
// byte does, and so does a place past the text's end.
constexpr std::array<Kind, 256> ByteKinds() {
    std::array<Kind, 256> kinds{};
    for (int b = 0; b < 256; ++b) {
        Kind kind = kOther;
        if (b >= '0' && b <= '9') kind = kDigit;
        if (b == '.') kind = kPoint;
        if (b == '+') kind = kPlus;
        if (b == '-') kind = kMinus;
        if (b == 'e' || b == 'E' || b == 'd' || b == 'D') kind = kLetter;
        if (b == ' ' || b == '\t' || b == '\n' || b == '&') kind = kBlank;
        kinds[static_cast<std::size_t>(b)] = kind;
    }
    return kinds;
}
inline constexpr std::array<Kind, 256> kByteKinds = ByteKinds();

// The three bytes read of a text of `count` bytes: p[0], p[count / 2] and p[count - 1] (all
// inside it; of 1 or 2 bytes some are read twice).
inline constexpr int kReadAt[3][3] = {{0, 0, 0}, {0, 1, 1}, {0, 1, 2}};

// What VAL's grammar makes of a text: the weight in M of each byte read (0 for a byte that is
// none of M's digits), how many of M's digits follow the point (0 for a whole number, else the
// row of kSmallFractions), the sign, or that the longer reading takes it.
struct Layout {
    std::uint32_t weight[3];
    std::uint32_t fraction;
    bool negative;
    bool longer;
    constexpr bool operator==(const Layout&) const = default;
};
inline constexpr Layout kLonger{{0, 0, 0}, 0, false, true};

// The index of a text's shape: its count and the kinds of the three bytes read, three bits
// each (shifts, where a count of kinds would take multiplications).
inline constexpr int kKindBits = 3;
inline constexpr int kShapes = 3 << (3 * kKindBits);

constexpr int ShapeIndex(std::size_t count, Kind a, Kind b, Kind c) {
    return (static_cast<int>(count - 1) << (3 * kKindBits)) | (a << (2 * kKindBits)) |
           (b << kKindBits) | c;
}

// A sign, then digits with at most one point, up to the first other byte; an exponent letter,
// or a blank or "&" first, leaves the text to the longer reading.
constexpr Layout LayoutOf(int shape) {
    constexpr int kMask = (1 << kKindBits) - 1;
    const int count = 1 + (shape >> (3 * kKindBits));
    const Kind read[3] = {static_cast<Kind>((shape >> (2 * kKindBits)) & kMask),
                          static_cast<Kind>((shape >> kKindBits) & kMask),
                          static_cast<Kind>(shape & kMask)};
    // The kind of each place of the text, and which byte read holds it.
    Kind kind[3] = {kOther, kOther, kOther};
    for (int r = 0; r < 3; ++r) {
        if (kReadAt[count - 1][r] == r && r < count) kind[r] = read[r];
    }
    if (kind[0] == kBlank) return kLonger;
    Layout layout{{0, 0, 0}, 0, kind[0] == kMinus, false};
    int place = kind[0] == kPlus || kind[0] == kMinus ? 1 : 0;
    int digitAt[3] = {};
    int digits = 0;
    bool point = false;
    for (; place < 3; ++place) {
        if (kind[place] == kDigit) {
            digitAt[digits++] = place;
            layout.fraction += point ? 1 : 0;
        } else if (kind[place] == kPoint && !point) {
            point = true;
        } else if (kind[place] == kLetter) {
            return kLonger;
        } else {
            break;
        }
    }
    std::uint32_t weight = 1;
    for (int i = digits - 1; i >= 0; --i) {
        layout.weight[digitAt[i]] = weight; // place i is read as byte i
        weight *= 10;
    }
    return layout;
}

// The layouts of all shapes, each once, the longer reading's first.
struct Layouts {
    Layout layout[kShapes];
    int count;
};

constexpr Layouts DistinctLayouts() {
    Layouts all{};
    all.layout[0] = kLonger;
    all.count = 1;
    for (int shape = 0; shape < kShapes; ++shape) {
        const Layout layout = LayoutOf(shape);
        int i = 0;
        while (i < all.count && !(all.layout[i] == layout)) ++i;
        if (i == all.count) all.layout[all.count++] = layout;
    }
    return all;
}
inline constexpr Layouts kLayouts = DistinctLayouts();

// Each shape's layout, as its place in kLayouts.
constexpr std::array<std::uint8_t, kShapes> ShapeLayouts() {
    std::array<std::uint8_t, kShapes> layouts{};
    for (int shape = 0; shape < kShapes; ++shape) {
        int i = 0;
        while (!(kLayouts.layout[i] == LayoutOf(shape))) ++i;
        layouts[static_cast<std::size_t>(shape)] = static_cast<std::uint8_t>(i);
    }
    return layouts;
}
inline constexpr std::array<std::uint8_t, kShapes> kShapeLayouts = ShapeLayouts();

// The value of a text of layout L (not the longer reading's) from its three bytes read: M from
// the digits' low four bits with the layout's weights, then one FILD or a load, and the sign.
template <int L>
[[gnu::always_inline]] inline long double Value(const std::uint32_t (&bytes)[3]) {
    constexpr Layout kLayout = kLayouts.layout[L];
    const std::uint32_t m = kLayout.weight[0] * (bytes[0] & 0x0F) +
                            kLayout.weight[1] * (bytes[1] & 0x0F) +
                            kLayout.weight[2] * (bytes[2] & 0x0F);
    long double magnitude;
    if constexpr (kLayout.fraction == 0) {
        magnitude = static_cast<long double>(static_cast<std::int32_t>(m));
    } else {
        magnitude = kSmallFractions[kLayout.fraction - 1][m];
    }
    return kLayout.negative ? -magnitude : magnitude;
}

// The value in layout `layout` + 1, by a branch to that layout's steps.
template <int... L>
[[gnu::always_inline]] inline long double
ValueIn(std::uint32_t layout, const std::uint32_t (&bytes)[3], std::integer_sequence<int, L...>) {
    long double value;
    if (!((layout == L + 1 && (value = Value<L + 1>(bytes), true)) || ...)) __builtin_unreachable();
    return value;
}

} // namespace tiny

// VAL's value of the `count` bytes at p, 1 <= count <= 3, reading no other byte; false for the
// texts the longer reading takes (a blank or "&" first, an exponent letter). Exact under every
// control word and raising no flag: a load, and FCHS for the sign.
[[gnu::always_inline]] inline bool TinyDecimal(const unsigned char* p, std::size_t count,
                                               long double& value) {
    const std::uint32_t bytes[3] = {p[0], p[count / 2], p[count - 1]};
    const std::uint32_t layout = tiny::kShapeLayouts[static_cast<std::size_t>(
        tiny::ShapeIndex(count, tiny::kByteKinds[bytes[0]], tiny::kByteKinds[bytes[1]],
                         tiny::kByteKinds[bytes[2]]))];
    if (layout == 0) return false;
    value =
        tiny::ValueIn(layout, bytes, std::make_integer_sequence<int, tiny::kLayouts.count - 1>());
    return true;
}

} // namespace valbench::engine
