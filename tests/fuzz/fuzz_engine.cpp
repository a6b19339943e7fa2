// The library's engine against the run-time's VAL on any bytes, on every path this processor
// has (one text, and a column): each text the engine takes gets VAL's bits, and raises no x87
// flag, and valbench::val gives VAL's bits for every text and leaves no flag raised. The bytes are
// read from a buffer of exactly their length, so AddressSanitizer sees any read past the end. Then
// a decimal built from the bytes (1 to 22 digits, a point anywhere, an exponent that puts k around
// the edge of the exact powers), which the engine mostly takes. And num_to_text's digits and text
// in integer arithmetic against NumToText's.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "library/engine/engine.h"
#include "library/engine/float_digits.h"
#include "library/engine/number_text.h"
#include "runtime/num_to_text.h"
#include "runtime/val.h"
#include "valbench/valbench.h"

using namespace valbench;

namespace {

void Compare(const char* data, std::size_t size) {
    std::vector<engine::Path> paths{engine::Path::kPortable};
    if (engine::Avx512PathAvailable()) paths.push_back(engine::Path::kAvx512);
    const x87::Bits val = x87::ToBits(ValOfBytes(data, size));
    for (const engine::Path path : paths) {
        engine::UsePath(path);
        x87::ClearExceptionFlags();
        engine::Extended bits;
        const bool taken = engine::ReadDecimal(data, size, bits);
        FUZZ_CHECK((x87::ReadStatusWord() & x87::kExceptionFlags) == 0);
        const x87::Bits api = x87::ToBits(valbench::val(std::string_view(data, size)));
        FUZZ_CHECK((x87::ReadStatusWord() & x87::kExceptionFlags) == 0);
        FUZZ_CHECK(api.signExponent == val.signExponent && api.significand == val.significand);
        if (!taken) continue;
        if (bits.signExponent != val.signExponent || bits.significand != val.significand) {
            __builtin_printf("text \"%.*s\" (%s path): engine %04X %016llX, VAL %04X %016llX\n",
                             static_cast<int>(size), data,
                             path == engine::Path::kPortable ? "portable" : "avx512",
                             bits.signExponent, static_cast<unsigned long long>(bits.significand),
                             val.signExponent, static_cast<unsigned long long>(val.significand));
            std::abort();
        }
    }
}

// The same text in a column, in each place of the column readers' groups of texts, on every
// column path: where the column is read as far as the text, the text has VAL's bits.
void CompareColumn(const char* data, std::size_t size) {
    const x87::Bits val = x87::ToBits(ValOfBytes(data, size));
    for (const engine::ColumnPath path :
         {engine::ColumnPath::kPortable, engine::ColumnPath::kSsse3, engine::ColumnPath::kAvx512}) {
        if (!engine::UseColumnPath(path)) continue;
        for (std::size_t before = 0; before < 5; ++before) {
            std::string_view column[6] = {"1.5", "1.5", "1.5", "1.5", "1.5", "-2"};
            column[before] = std::string_view(data, size);
            long double values[6];
            x87::ClearExceptionFlags();
            const std::size_t read = engine::ReadColumn(column, before + 2, values);
            FUZZ_CHECK((x87::ReadStatusWord() & x87::kExceptionFlags) == 0);
            if (read <= before) continue;
            const x87::Bits bits = x87::ToBits(values[before]);
            if (bits.signExponent != val.signExponent || bits.significand != val.significand) {
                __builtin_printf(
                    "text \"%.*s\" (column path %d, place %zu): %04X %016llX, VAL "
                    "%04X %016llX\n",
                    static_cast<int>(size), data, static_cast<int>(path), before, bits.signExponent,
                    static_cast<unsigned long long>(bits.significand), val.signExponent,
                    static_cast<unsigned long long>(val.significand));
                std::abort();
            }
        }
    }
}

} // namespace

// num_to_text's integer digits and text against NumToChars: the first ten bytes as an 80-bit
// pattern (its exponent pulled into the range of the exact powers half the time), the next as N
// and the blank setting.
void CompareDigits(const std::uint8_t* data, std::size_t size) {
    if (size < 11) return;
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, data, 8);
    std::memcpy(&signExponent, data + 8, 2);
    if ((data[10] & 0x80) != 0) {
        signExponent = static_cast<std::uint16_t>((signExponent & 0x8000) |
                                                  (16383 - 33 + (signExponent & 0x7FFF) % 175));
    }
    const long double value = x87::FromBits(signExponent, significand);
    const std::int32_t n = ClampDigits(data[10] % 19);
    const bool keep = (data[10] & 0x40) != 0;
    x87::ClearExceptionFlags();
    DigitRecord record;
    const bool taken = engine::ExactFloatToDigits(value, n, record);
    char out[engine::kNumberRoom];
    char* start = out;
    const std::size_t length = engine::NumberChars(value, n, keep, start, out);
    std::uint64_t words[2];
    engine::Digits16 rounded;
    const std::size_t shortLength = engine::ShortNumberText(value, n, keep, words, rounded);
    FUZZ_CHECK((x87::ReadStatusWord() & x87::kExceptionFlags) == 0);
    FUZZ_CHECK((length != 0) == (taken && n <= 16));
    FUZZ_CHECK(taken || shortLength == 0);
    if (!taken) return;
    char ours[kNumTextRoom], theirs[kNumTextRoom];
    const std::uint32_t options = keep ? kKeepBlank : 0;
    const std::string_view due = NumToChars(value, n, options, theirs);
    FUZZ_CHECK(DigitsChars(record, n, options, ours) == due);
    if (length != 0) FUZZ_CHECK(std::string_view(start, length) == due);
    // In two words: every plain text of at most 15 bytes (up to 16 digits), the 16th byte 0.
    char bytes[16];
    std::memcpy(bytes, words, 16);
    if (length != 0) {
        FUZZ_CHECK((shortLength != 0) ==
                   (due.find('E') == std::string_view::npos && due.size() <= 15));
    }
    if (shortLength != 0) {
        FUZZ_CHECK(std::string_view(bytes, shortLength) == due);
        FUZZ_CHECK(bytes[15] == '\0');
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureStandingControlWord();
    CompareDigits(data, size);
    {
        const std::vector<char> exact(data, data + size);
        Compare(exact.data(), exact.size());
        CompareColumn(exact.data(), exact.size());
    }
    if (size < 4) return 0;
    const int digits = 1 + data[0] % 22;
    const int k = static_cast<int>(data[1] % 61) - 30;
    const int pointAt = data[2] % (digits + 1);
    std::string m;
    for (int i = 0; i < digits; ++i) {
        const std::uint8_t b = 4 + static_cast<std::size_t>(i) < size ? data[4 + i] : 7;
        m += static_cast<char>('0' + b % 10);
    }
    std::string text = (data[3] & 1) ? "-" : "";
    if (data[3] & 2) text += "000";
    text += m.substr(0, static_cast<std::size_t>(pointAt)) + "." +
            m.substr(static_cast<std::size_t>(pointAt));
    const int exponent = k + (digits - pointAt);
    if ((data[3] & 4) || exponent != 0)
        text += ((data[3] & 8) ? "e" : "E") + std::to_string(exponent);
    const std::vector<char> exact(text.begin(), text.end());
    Compare(exact.data(), exact.size());
    CompareColumn(exact.data(), exact.size());
    return 0;
}
