// The texts valbench-engine-check generates: the shapes numbers come in (whole numbers, decimals,
// exponents, signs, leading zeros and blanks, 17 to 21 digits, something after the number),
// and exact ties of the 64-bit rounding, M x 10^k halfway between two 80-bit values.
#pragma once

#include <cstdint>
#include <string>

namespace valbench::check {

class Shapes {
  public:
    explicit Shapes(std::uint64_t seed) : state_(seed) {}

    void Next(std::string& text) {
        text.clear();
        const std::uint64_t kind = Below(16);
        if (kind == 0) return Tie(text);
        if (Below(16) == 0) text += Pick(" \t\n");
        if (Below(4) == 0) text += Pick("+-");
        if (Below(8) == 0) Digits(text, Below(4), true);
        const std::uint64_t shape = Below(8);
        const int maxDigits = Below(4) == 0 ? 22 : 19;
        if (shape <= 1) { // whole
            Digits(text, 1 + Below(static_cast<std::uint64_t>(maxDigits)), false);
        } else { // with a point, perhaps with no digit on one side
            Digits(text, Below(static_cast<std::uint64_t>(maxDigits)), false);
            text += '.';
            if (Below(6) == 0) text.append(static_cast<std::size_t>(Below(12)), '0');
            Digits(text, Below(static_cast<std::uint64_t>(maxDigits)), false);
        }
        if (Below(3) == 0) { // an exponent part
            text += Pick("EeDd");
            if (Below(2) == 0) text += Pick("+-");
            const std::uint64_t width = Below(16) == 0 ? Below(9) : 1 + Below(2);
            if (Below(8) == 0) text.append(static_cast<std::size_t>(Below(3)), '0');
            Digits(text, width, true);
        }
        if (Below(8) == 0) text += Pick("x.,E- e+0");
    }

  private:
    std::uint64_t Random() { // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t Below(std::uint64_t n) { return Random() % n; }
    char Pick(const char* set) {
        std::uint64_t n = 0;
        while (set[n] != 0) ++n;
        return set[Below(n)];
    }
    void Digits(std::string& text, std::uint64_t count, bool zeroFirst) {
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto digit = static_cast<char>('0' + Below(10));
            text += (i == 0 && !zeroFirst && digit == '0') ? '1' : digit;
        }
    }

    // M x 10^k = t x 2^e with t odd and of 65 bits: exactly halfway between two 64-bit
    // significands. t = w 5^k with w odd, and M = w 2^(e-k) below 10^18; then the neighbours
    // M +- 1.
    // Every other one below 10^14, so that with its exponent it fits 16 bytes.
    void Tie(std::string& text) {
        const bool short_ = Below(2) == 0;
        const std::uint64_t limit = short_ ? 100000000000000ull : 1000000000000000000ull;
        // 5^k > 2^65 / limit needs k >= 3, or k >= 9 below 10^14.
        const int k = short_ ? 9 + static_cast<int>(Below(19)) : 3 + static_cast<int>(Below(25));
        std::uint64_t five = 1;
        for (int i = 0; i < k; ++i) five *= 5;
        // w in [2^64 / 5^k, 2^65 / 5^k), odd.
        const std::uint64_t low = ~std::uint64_t{0} / five + 1; // 5^k divides no power of 2
        std::uint64_t w = low + Below(low);                     // the range is as wide as its start
        w |= 1;
        std::uint64_t m = w;
        while (m < limit / 20 && Below(2) == 0) m *= 2;
        if (m >= limit) return Tie(text);
        m += Below(3) - 1; // the tie, or one of its neighbours
        text = std::to_string(m) + "E" + std::to_string(k);
    }

    std::uint64_t state_;
};

} // namespace valbench::check
