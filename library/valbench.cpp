// The public API: each function reads the caller's bytes where they are, with the library's
// engine where it gives the run-time's bits without the x87 unit, otherwise with the run-time's
// own scans under the run-time's x87 setting, and gives the caller its x87 state back.
#include "valbench/valbench.h"

#include <algorithm>
#include <cstring>

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "library/engine/engine.h"
#include "library/engine/number_text.h"
#if defined(__x86_64__)
#include "library/engine/short_decimal_avx512.h"
#endif
#include "library/engine/short_whole_number.h"
#include "library/engine/tiny_decimal.h"
#include "runtime/num_to_text.h"
#include "runtime/val.h"
#include "runtime/x87.h"

namespace valbench {

static_assert(report_digits == kReportDigits);

namespace {

// The texts the engine leaves (radix forms, powers beyond the exact ones, and longer forms of
// the rare kinds): VAL under the guard. Out of line, so that the engine's path keeps its
// registers.
[[gnu::noinline]] long double GuardedVal(const char* data, std::size_t count) {
    const x87::CallerState state;
    return ValOfBytes(data, count);
}

// The rest of a column from the first text the engine leaves: one guard for all of it.
[[gnu::noinline]] void GuardedValMany(const std::string_view* texts, std::size_t count,
                                      long double* values) {
    const x87::CallerState state;
    for (std::size_t i = 0; i < count; ++i) {
        const engine::Decimal decimal = engine::ReadText(texts[i].data(), texts[i].size());
        if (decimal.kind != engine::Decimal::kLeftToVal) {
            engine::StoreDecimal(decimal, values + i);
        } else {
            values[i] = ValOfBytes(texts[i].data(), texts[i].size());
        }
    }
}

// What the window does not take, read on the path in use (or left to VAL under the guard).
[[gnu::noinline]] long double ValLonger(const char* data, std::size_t count) {
    const engine::Decimal decimal = engine::ReadText(data, count);
    if (decimal.kind != engine::Decimal::kLeftToVal) {
        return engine::DecimalValue(decimal, &engine::FullPrecision);
    }
    return GuardedVal(data, count);
}

// What val's short paths leave on the portable path (4 bytes or more that are no whole number
// of at most 8 digits, and the short texts with a blank or "&" first or an exponent letter): the
// window, or the longer reading. Out of line, so that the short paths save no register and set
// up no frame.
[[gnu::noinline]] long double ValWindow(const char* data, std::size_t count) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    if (engine::InWindow(p, count)) [[likely]] {
        const engine::Decimal decimal = engine::ScanWindow(p, count);
        if (decimal.kind != engine::Decimal::kLeftToVal) [[likely]] {
            return engine::DecimalValue(decimal, &engine::FullPrecision);
        }
    }
    return ValLonger(data, count);
}

} // namespace

// The engine reads most decimal texts in integer arithmetic, touching no x87 state: no setting
// to make, no flag raised to clear. Only the texts it leaves go to VAL under the guard.
long double val(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t count = text.size();
    // 1 to 3 bytes ("0.1", "-.5", "12"): by their shape, the value loaded, which costs less than
    // the window's reading and a value built in the unit (docs/conversion.md, "`valbench::val` on
    // one hot text"). The same on either path: both read the same M and k.
    long double value;
    if (count - 1 < 3) {
        if (engine::TinyDecimal(p, count, value)) return value;
        return ValWindow(text.data(), count);
    }
    // 4 to 8 digits: one exact load, cheaper than the window (the same section), the count and
    // the bytes checked by one branch (short_whole_number.h).
    if (count >= 4 && engine::ShortWholeNumber(p, count, value)) return value;
#if defined(__x86_64__)
    // The rest of up to 16 bytes in one reading, where the processor has AVX-512: on the cold
    // corpora it costs less than the window, whose branches on the lengths and parts go either
    // way there (docs/conversion.md, "`valbench::val` on cold single texts").
    if (engine::gAvx512InUse.load(std::memory_order_relaxed)) {
        return engine::ShortValueAvx512(text.data(), count, &ValLonger);
    }
#endif
    return ValWindow(text.data(), count);
}

// The engine on each text (engine.h's column path), and one guard for the column, made at the
// first text the engine leaves to VAL, if any.
void val_many(const std::string_view* texts, std::size_t count, long double* values) {
    const std::size_t read = engine::ReadColumn(texts, count, values);
    if (read != count) GuardedValMany(texts + read, count - read, values + read);
}

namespace {

// The length of a record's text: its bytes before the zeros that end it (none if it ends in
// another byte). Read from the end a word at a time: the text ends at the highest nonzero byte of
// the last word that has one.
std::size_t RecordTextLength(const char* record, std::size_t width) {
    std::size_t length = width;
    while (length >= 8) {
        std::uint64_t word;
        std::memcpy(&word, record + length - 8, 8);
        if (word != 0) {
            return length - static_cast<std::size_t>(__builtin_clzll(word) >> 3);
        }
        length -= 8;
    }
    while (length > 0 && record[length - 1] == '\0') --length;
    return length;
}

} // namespace

// Records as wide as the window reads are given to it whole: it reads zeros past a text as the
// text's end, and the same width every time costs no branch on the texts' lengths, where the
// search for the padding's start costs a word or more of loads and a mispredicted branch on a
// column of mixed lengths. Wider records are cut to their texts, most of which the window reads
// then. A chunk's views stay in the first-level cache between their making and their reading.
void val_records(const char* records, std::size_t width, std::ptrdiff_t stride, std::size_t count,
                 long double* values) {
    constexpr std::size_t kChunk = 256;
    std::string_view views[kChunk];
    const bool whole = width <= engine::kWindowTexts;
    for (std::size_t start = 0; start < count; start += kChunk) {
        const std::size_t n = std::min(kChunk, count - start);
        for (std::size_t i = 0; i < n; ++i) {
            const char* record = records + static_cast<std::ptrdiff_t>(start + i) * stride;
            views[i] = std::string_view(record, whole ? width : RecordTextLength(record, width));
        }
        val_many(views, n, values + start);
    }
}

std::int32_t vall(std::string_view text) {
    // Integer arithmetic only: nothing of the x87 state is read or changed.
    return VallOfBytes(text.data(), text.size());
}

float valf(std::string_view text) {
    const x87::CallerState state;
    return ValfOfBytes(text.data(), text.size());
}

std::int64_t val64(std::string_view text) {
    const x87::CallerState state;
    return Val64OfBytes(text.data(), text.size());
}

std::int32_t vorn(const char* text) {
    return Vorn(text);
}

// What num_to_text writes but not in two words: texts longer than a std::string holds in itself
// (from LaidOut, with the digits already made) and the values the engine leaves. Out of line, so
// that the short texts' path keeps its registers.
[[gnu::noinline]] std::string LongerText(long double value, std::int32_t n, bool keep_blank,
                                         const engine::Digits16& digits) {
    char out[engine::kNumberRoom];
    char* text = out;
    if (digits.k != 0) {
        // LaidOut sets where the text starts, so `text` is read after the call: as two arguments
        // of one call they would be taken in an order the language leaves open, and clang reads
        // `text` first (the blank that keep_blank = false drops kept, the text's last byte lost).
        const std::size_t length = engine::LaidOut(digits, n, keep_blank, text, out);
        return std::string(text, length);
    }
    const std::uint32_t options = keep_blank ? kKeepBlank : 0;
    char buffer[kNumTextRoom];
    const std::string_view whole = WholeNumberChars(value, n, options, buffer);
    if (!whole.empty()) return std::string(whole);
    DigitRecord record;
    if (engine::ExactFloatToDigits(value, n, record)) {
        return std::string(DigitsChars(record, n, options, buffer));
    }
    std::string_view chars;
    {
        const x87::CallerState state;
        chars = NumToChars(value, n, options, buffer);
    }
    return std::string(chars);
}

// Whole numbers of at most N digits first (the cheapest: no scaling), then the values whose
// scaling power is exact (about 10^-10 to 10^44): both in integer arithmetic with no x87 state
// touched (library/engine/number_text.h up to 16 digits, library/engine/float_digits.h for 17 and
// 18, runtime/num_to_text.h for longer whole numbers). Every other value takes FloatToDigits's
// x87 steps under the guard; they raise the inexact flag for most values, and the guard clears
// it: with FNCLEX when the caller's flags were clear (the least a clearing costs, about 160 ticks
// on the processors measured), by reloading the environment when the caller had flags of its
// own pending.
std::string num_to_text(long double value, int digits, bool keep_blank) {
    const std::int32_t n = ClampDigits(digits);
    std::uint64_t bytes[2];
    engine::Digits16 rounded;
    const std::size_t length = engine::ShortNumberText(value, n, keep_blank, bytes, rounded);
    // One object, made by either side in place, so that it is built where the caller wants it
    // and not moved there. A short text goes into the string's own 16 bytes as two words (while
    // its size is 15, the 16th its terminator, which the words' last byte, 0, leaves as it is),
    // and the size is set after: no copy that reads back bytes just written in parts, which
    // waits until they reach the cache.
    std::string s = length != 0 ? std::string(15, '\0') : LongerText(value, n, keep_blank, rounded);
    if (length != 0) {
        std::memcpy(s.data(), bytes, 16);
        s.erase(length);
    }
    return s;
}

extended_bits to_bits(long double value) {
    const x87::Bits bits = x87::ToBits(value);
    return extended_bits{bits.signExponent, bits.significand};
}

long double from_bits(extended_bits bits) {
    return x87::FromBits(bits.sign_exponent, bits.significand);
}

const char* version() {
    return VALBENCH_VERSION_STRING;
}

} // namespace valbench
