#include "corpus.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "exact.h"

namespace lab {

namespace {

// A small deterministic generator, so every run and every platform times the same inputs.
struct Generator {
    std::uint64_t state;
    std::uint64_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 11;
    }
    std::uint64_t Below(std::uint64_t n) { return Next() % n; }
};

// Exact midpoints between long doubles have at most about 11,500 significant digits: a text's
// digits beyond these can stand as one sticky digit without changing any rounding.
constexpr std::size_t kDigitsKept = 20000;

long double PowerOfTen(int n) {
    long double p = 1;
    for (int i = 0; i < (n < 0 ? -n : n); ++i) p *= 10;
    return n < 0 ? 1 / p : p;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A corpus's texts in an order that owes nothing to their place (Fisher-Yates, drawing on from
// the corpus's own generator). The generators draw a text's kind from its place (its length,
// its sign, its form), and a walk from a start by a stride keeps any period of the place: a
// predictor learns it, and `VAL` on the ints cost half what the same texts cost shuffled.
template <class T>
std::vector<T> Shuffled(std::vector<T> items, Generator& g) {
    for (std::size_t i = items.size(); i > 1; --i) {
        std::swap(items[i - 1], items[static_cast<std::size_t>(g.Below(i))]);
    }
    return items;
}

} // namespace

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The grammar of the kinds, without their arithmetic.
struct Form {
    InputKind kind = InputKind::kOther;
    bool negative = false;
    std::string_view mantissa{}; // kInteger, kDecimal: the digits, with at most one point
    int exponent = 0;
    std::int64_t integer = 0; // kInteger, kRadix: the value
};

Form Scan(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    Form f;
    std::size_t i = 0;
    if (text.size() >= 2 && text[0] == '&') {
        int bits = 0;
        switch (text[1]) {
        case 'H':
        case 'h':
            bits = 4;
            break;
        case 'O':
        case 'o':
            bits = 3;
            break;
        case 'B':
        case 'b':
            bits = 1;
            break;
        default:
            return f;
        }
        std::uint64_t u = 0;
        for (i = 2; i < text.size(); ++i) {
            char c = text[i];
            int v = IsDigit(c)               ? c - '0'
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                             : 99;
            if (v >= (1 << bits)) return f;
            u = u << bits | static_cast<std::uint64_t>(v);
            if (u >= (1u << kRadixBits)) return f;
        }
        if (i == 2) return f;
        f.kind = InputKind::kRadix;
        f.integer = static_cast<std::int64_t>(u);
        return f;
    }

    if (i < text.size() && (text[i] == '-' || text[i] == '+')) f.negative = text[i++] == '-';
    const std::size_t begin = i;
    bool point = false, digits = false;
    int significant = 0;
    std::int64_t whole = 0; // the integer's magnitude, for at most 10 significant digits
    for (; i < text.size() && (IsDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        digits = true;
        if (significant > 0 || text[i] != '0') {
            if (++significant <= 10) whole = whole * 10 + (text[i] - '0');
        }
    }
    if (!digits) return f;
    f.mantissa = text.substr(begin, i - begin);
    bool hasExponent = false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negativeExponent = text[i++] == '-';
        if (i == text.size() || !IsDigit(text[i])) return f;
        for (; i < text.size() && IsDigit(text[i]) && f.exponent < 100000; ++i) {
            f.exponent = f.exponent * 10 + (text[i] - '0');
        }
        if (negativeExponent) f.exponent = -f.exponent;
        hasExponent = true;
    }
    if (i != text.size()) return f;
    const bool integer = !point && !hasExponent && significant <= 10 &&
                         whole <= 2147483647 + std::int64_t{f.negative};
    f.kind = integer ? InputKind::kInteger : InputKind::kDecimal;
    if (integer) f.integer = f.negative ? -whole : whole;
    return f;
}

} // namespace

std::string KindsHelp() {
    return "an integer (an optional sign and decimal digits within the signed 32-bit range), a "
           "decimal (digits with a point or an exponent, or an integer beyond that range), or a "
           "radix form (&H, &O or &B and digits, below 2^" +
           std::to_string(kRadixBits) + ", which VAL alone reads)";
}

InputKind KindOfText(std::string_view text) {
    return Scan(text).kind;
}

Input ClassifyText(const std::string& text) {
    Input in{text, InputKind::kOther, 0, 0, false};
    const Form f = Scan(text);
    in.kind = f.kind;
    in.integer = f.integer;
    if (f.kind == InputKind::kOther) return in;
    if (f.kind == InputKind::kRadix) {
        in.value = in.value18 = static_cast<long double>(f.integer);
        in.valueDouble = static_cast<double>(f.integer);
        in.exact = in.exactDouble = in.exact18 = true;
        return in;
    }

    std::string digits;
    int point = -1;
    for (char c : f.mantissa) {
        if (c == '.') {
            point = static_cast<int>(digits.size());
        } else {
            digits += c;
        }
    }
    const std::size_t first = digits.find_first_not_of('0');
    std::string significant = first == std::string::npos ? "" : digits.substr(first);
    long scale =
        static_cast<long>(f.exponent) - (point < 0 ? 0 : static_cast<long>(digits.size()) - point);
    const bool negative = f.negative;
    if (significant.size() > kDigitsKept) {
        const bool tail = significant.find_first_not_of('0', kDigitsKept) != std::string::npos;
        scale += static_cast<long>(significant.size() - kDigitsKept) - (tail ? 1 : 0);
        significant.resize(kDigitsKept);
        if (tail) significant += '1';
    }
    const int s = static_cast<int>(scale);
    const Rounded<long double> nearest = RoundDecimal<long double>(negative, significant, s);
    const Rounded<double> nearestDouble = RoundDecimal<double>(negative, significant, s);
    in.value = nearest.value;
    in.exact = nearest.exact;
    in.valueDouble = nearestDouble.value;
    in.exactDouble = nearestDouble.exact;
    if (significant.size() > 18) {
        const Rounded<long double> first18 =
            RoundDecimal<long double>(negative, std::string_view(significant).substr(0, 18),
                                      s + static_cast<int>(significant.size()) - 18);
        in.value18 = first18.value;
        in.exact18 = first18.exact;
    } else {
        in.value18 = in.value;
        in.exact18 = in.exact;
    }
    return in;
}

std::string ShownName(std::string_view bytes) {
    if (bytes.size() <= kShownBytes) return ShownText(bytes);
    return ShownText(bytes.substr(0, kShownBytes)) + "... (" + std::to_string(bytes.size()) +
           " bytes)";
}

std::string ShownLabel(std::string_view bytes) {
    for (const char c : bytes) {
        if (c < 0x20 || c > 0x7E) return ShownText(bytes);
    }
    return std::string(bytes);
}

std::string ShownText(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto ch = static_cast<unsigned char>(bytes[i]);
        // A well-formed UTF-8 sequence of 2 to 4 bytes: its length from the lead byte, each
        // continuation 10xxxxxx, no overlong form, no surrogate, nothing above U+10FFFF.
        std::size_t length = ch >= 0xC2 && ch <= 0xDF   ? 2
                             : ch >= 0xE0 && ch <= 0xEF ? 3
                             : ch >= 0xF0 && ch <= 0xF4 ? 4
                                                        : 1;
        if (length > 1) {
            bool ok = i + length <= bytes.size();
            for (std::size_t k = 1; ok && k < length; ++k) {
                ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
            }
            if (ok) {
                const auto second = static_cast<unsigned char>(bytes[i + 1]);
                ok = !(ch == 0xE0 && second < 0xA0) && !(ch == 0xED && second >= 0xA0) &&
                     !(ch == 0xF0 && second < 0x90) && !(ch == 0xF4 && second >= 0x90);
            }
            if (ok) {
                out.append(bytes.substr(i, length));
                i += length;
                continue;
            }
        }
        if (ch == '\\') {
            out += "\\\\";
        } else if (ch >= 0x20 && ch < 0x7F) {
            out += static_cast<char>(ch);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", ch);
            out += escape;
        }
        ++i;
    }
    return out;
}

std::vector<Input> IntsCorpus() {
    Generator g{0x1F2E3D4C5B6A7988};
    std::vector<Input> corpus;
    for (int n = 0; n < kCorpusTexts; ++n) {
        const int digits = 1 + n % 10;
        std::int64_t v = 1 + static_cast<std::int64_t>(g.Below(9));
        for (int d = 1; d < digits; ++d) v = v * 10 + static_cast<std::int64_t>(g.Below(10));
        while (v > 2147483647) v -= 1000000000; // keep 10-digit values in range
        if (n % 5 == 4) v = -v;
        corpus.push_back(ClassifyText(std::to_string(v)));
    }
    return Shuffled(std::move(corpus), g);
}

std::vector<Input> DecimalsCorpus() {
    // a / 2^j written exactly in decimal (its expansion ends after j digits), sometimes with the
    // point moved into an exponent: every correct reader gives the exact value.
    Generator g{0x0DDBA11CAFEF00D5};
    std::vector<Input> corpus;
    for (int n = 0; n < kCorpusTexts; ++n) {
        const int j = 1 + static_cast<int>(g.Below(10));
        const std::uint64_t a = 1 + g.Below(1u << 20);
        std::uint64_t scaled = a; // a * 5^j: the digits of a / 2^j = a * 5^j / 10^j
        for (int k = 0; k < j; ++k) scaled *= 5;
        std::string digits = std::to_string(scaled);
        while (static_cast<int>(digits.size()) <= j) digits = "0" + digits;
        std::string text;
        switch (n % 3) {
        case 0: // plain fraction
            text = digits.substr(0, digits.size() - j) + "." + digits.substr(digits.size() - j);
            break;
        case 1: // integer digits and a negative exponent
            text = digits + "E-" + std::to_string(j);
            break;
        default: // one digit before the point and an exponent
            text = digits.substr(0, 1) + "." + digits.substr(1) + "E" +
                   std::to_string(static_cast<int>(digits.size()) - 1 - j);
            break;
        }
        if (n % 7 == 6) text = "-" + text;
        corpus.push_back(ClassifyText(text));
    }
    return Shuffled(std::move(corpus), g);
}

std::vector<Input> RadixCorpus() {
    Generator g{0x5EED5EED5EED5EED};
    std::vector<Input> corpus;
    const char* prefixes[] = {"&H", "&O", "&B"};
    const int bits[] = {4, 3, 1};
    for (int n = 0; n < kCorpusTexts; ++n) {
        const int p = n % 3;
        const std::uint64_t v = g.Below(1u << 15);
        std::string digits;
        std::uint64_t u = v;
        do {
            digits = "0123456789ABCDEF"[u & ((1u << bits[p]) - 1)] + digits;
            u >>= bits[p];
        } while (u != 0);
        corpus.push_back(ClassifyText(prefixes[p] + digits));
    }
    return Shuffled(std::move(corpus), g);
}

std::vector<Input> CoordinatesCorpus() {
    // Latitudes and longitudes to the micro-degree, as a double holds them, each written in the
    // shortest form that reads back to that double ("-33.868819", "151.2093").
    Generator g{0xC00D1A7E5C00D1A7};
    std::vector<Input> corpus;
    char text[64];
    for (int n = 0; n < kCorpusTexts; ++n) {
        const std::int64_t range = n % 2 ? 180'000'000 : 90'000'000;
        const auto micro =
            static_cast<std::int64_t>(g.Below(2 * static_cast<std::uint64_t>(range) + 1)) - range;
        const double degrees = static_cast<double>(micro) / 1e6;
        const auto r = std::to_chars(text, text + sizeof text, degrees);
        corpus.push_back(ClassifyText(std::string(text, r.ptr)));
    }
    return Shuffled(std::move(corpus), g);
}

std::vector<Input> MoneyCorpus() {
    // Amounts with two decimals, from cents to millions, some negative ("1234.56", "-0.99").
    Generator g{0x5EC0DD011A25CE17};
    std::vector<Input> corpus;
    for (int n = 0; n < kCorpusTexts; ++n) {
        const int digits = 1 + static_cast<int>(g.Below(8));
        std::uint64_t whole = g.Below(9) + (digits > 1 ? 1 : 0);
        for (int d = 1; d < digits; ++d) whole = whole * 10 + g.Below(10);
        const std::uint64_t cents = g.Below(100);
        std::string text = n % 6 == 5 ? "-" : "";
        text += std::to_string(whole);
        text += '.';
        text += static_cast<char>('0' + cents / 10);
        text += static_cast<char>('0' + cents % 10);
        corpus.push_back(ClassifyText(text));
    }
    return Shuffled(std::move(corpus), g);
}

const BuiltInCorpus* FindCorpus(std::string_view name) {
    for (const BuiltInCorpus& c : kCorpora) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

std::string CorpusNames() {
    std::string names;
    for (const BuiltInCorpus& c : kCorpora)
        names += (names.empty() ? "" : ", ") + std::string(c.name);
    return names;
}

std::vector<long double> WholeNumbers() {
    // The report's kind of value: converted results and tick counts, 1 to 10 digits.
    std::vector<long double> numbers;
    for (const Input& in : IntsCorpus()) numbers.push_back(in.value);
    return numbers;
}

std::vector<long double> MixedNumbers() {
    // Half whole numbers, half decimals with 1 to 15 significant digits and a point somewhere.
    Generator g{0xC0FFEE0DDF00D123};
    std::vector<long double> numbers = WholeNumbers();
    numbers.resize(numbers.size() / 2);
    for (std::size_t n = numbers.size(); n < static_cast<std::size_t>(kCorpusTexts); ++n) {
        const int digits = 1 + static_cast<int>(n % 15);
        long double v = 1 + static_cast<long double>(g.Below(9));
        for (int d = 1; d < digits; ++d) v = v * 10 + static_cast<long double>(g.Below(10));
        v /= PowerOfTen(static_cast<int>(g.Below(static_cast<std::uint64_t>(digits) + 3)));
        numbers.push_back(n % 4 == 3 ? -v : v);
    }
    return Shuffled(std::move(numbers), g);
}

std::vector<Input> IntegersOfLength(int digits, int count) {
    Generator g{0x1A2B3C4D00000000ull + static_cast<std::uint64_t>(digits)};
    std::vector<Input> inputs;
    for (int n = 0; n < count; ++n) {
        std::string text(1, static_cast<char>('1' + g.Below(9)));
        for (int d = 1; d < digits; ++d) text += static_cast<char>('0' + g.Below(10));
        if (digits == 10 && text > "2147483647") text[0] = '1'; // in the 32-bit range
        inputs.push_back(ClassifyText(text));
    }
    return inputs;
}

std::vector<Input> DecimalsOfLength(int digits, int count) {
    Generator g{0x5CA1E00000000000ull + static_cast<std::uint64_t>(digits)};
    std::vector<Input> inputs;
    for (int n = 0; n < count; ++n) {
        std::string text(1, static_cast<char>('1' + g.Below(9)));
        if (digits > 1) text += '.';
        for (int d = 1; d < digits; ++d) text += static_cast<char>('0' + g.Below(10));
        const int exponent = static_cast<int>(g.Below(61)) - 30;
        text += 'E';
        text += std::to_string(exponent);
        inputs.push_back(ClassifyText(text));
    }
    return inputs;
}

} // namespace lab
