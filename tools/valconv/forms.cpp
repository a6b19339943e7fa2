/*
 * Parses and prints the text forms shared by the command line and the operation table. The parsers
 * return false for a refused text; ParseHexBytes then empties its output, while ParsePattern and
 * ParseInt32 leave theirs as it was. The functions keep no state between calls, and both hex
 * parsers go through one lookup table built at compile time.
 */
#include "forms.h"

#include <array>
#include <cstdio>
#include <cstring>

using namespace valbench;

namespace {

// Each byte's value as a hex digit, or -1: one load per character, no branches.
constexpr std::array<signed char, 256> kHexValues = [] {
    std::array<signed char, 256> table{};
    for (int ch = 0; ch < 256; ++ch) {
        table[ch] = ch >= '0' && ch <= '9'   ? static_cast<signed char>(ch - '0')
                    : ch >= 'a' && ch <= 'f' ? static_cast<signed char>(ch - 'a' + 10)
                    : ch >= 'A' && ch <= 'F' ? static_cast<signed char>(ch - 'A' + 10)
                                             : -1;
    }
    return table;
}();

int HexValue(char ch) {
    // Where char is signed, a byte from 128 up would be a negative index without the cast.
    return kHexValues[static_cast<unsigned char>(ch)];
}

bool ParseHexNumber(std::string_view hex, std::size_t digits, std::uint64_t& value) {
    // The exact length also keeps the shifts below from losing bits: callers ask for at most 16
    // digits, which fill 64 bits.
    if (hex.size() != digits) return false;
    value = 0;
    for (char ch : hex) {
        const int v = HexValue(ch);
        if (v < 0) return false;
        value = value << 4 | static_cast<std::uint64_t>(v);
    }
    return true;
}

} // namespace

bool ParseHexBytes(std::string_view hex, std::string& bytes) {
    if (hex.size() % 2 != 0) {
        bytes.clear();
        return false;
    }
    // `hex` must not be a view into `bytes`, because this resize would change the digits before
    // they are read.
    bytes.resize(hex.size() / 2);
    char* out = bytes.data();
    int bad = 0; // any -1 sets every bit: one test after the loop
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
        // A bad digit does not stop the loop; the byte made from it is discarded by the clear
        // below.
        bad |= high | low;
        *out++ = static_cast<char>(high << 4 | (low & 15));
    }
    if (bad < 0) {
        bytes.clear();
        return false;
    }
    return true;
}

bool ParsePattern(std::string_view signExponent, std::string_view significand,
                  valbench::extended_bits& bits) {
    // Parsed into locals so that `bits` changes only when both fields are good.
    std::uint64_t se = 0, m = 0;
    if (!ParseHexNumber(signExponent, 4, se) || !ParseHexNumber(significand, 16, m)) return false;
    bits = valbench::extended_bits{static_cast<std::uint16_t>(se), m};
    return true;
}

bool ParseInt32(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Refuses an empty text and a sign with no digits.
    if (i == text.size()) return false;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Tested after each digit, so the 64-bit product cannot overflow however long the text is.
        // 2^31 itself must pass here for -2147483648; without the minus it is refused below.
        if (magnitude > std::int64_t{1} << 31) return false;
    }
    const std::int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

std::string FormatPattern(valbench::extended_bits bits) {
    char text[24];
    std::snprintf(text, sizeof text, "%04X %016llX", bits.sign_exponent,
                  static_cast<unsigned long long>(bits.significand));
    return text;
}

std::string QuoteBytes(std::string_view bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        // Unsigned, so that a byte such as 0x80 prints as \x80 and is not sign-extended to eight
        // digits.
        const auto ch = static_cast<unsigned char>(c);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += c;
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch < 32 || ch > 126) {
            // Room for the backslash, the x, two digits and the terminating zero.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", ch);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}
