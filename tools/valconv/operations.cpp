/*
 * Binds each operation name to a pair of functions over the same Arguments: one returns a readable
 * result for the command line, the other appends the bare result to a batch line. Both call the
 * same valbench conversion, so they differ in form and not in value. Callers find a row by name,
 * fill in the Arguments fields that its kind reads, and call through the row's pointers.
 * ParseStrFields does that filling for `str`.
 */
#include "operations.h"

#include <bit>
#include <cstdio>

using namespace valbench;

namespace {

std::string Decimal(long long v) {
    return std::to_string(v);
}

// The batch lines are written by hand: a million of them must not cost a million snprintf
// calls or string allocations.
void AppendHex(std::string& out, std::uint64_t v, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Goes from the highest digit down and keeps leading zeros: with 8 digits the first shift is
    // 28.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(v >> shift) & 15];
}

void AppendDecimal(std::string& out, long long v) {
    char digits[24];
    int n = 0;
    // Negated as unsigned because the lowest long long has no positive counterpart in its own
    // type.
    unsigned long long u =
        v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    // Runs at least once, so zero gives "0". Digits come out lowest first (42 is stored as '2',
    // '4') and are appended in reverse.
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) out += '-';
    while (n > 0) out += digits[--n];
}

void AppendPattern(std::string& out, valbench::extended_bits bits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Exactly 4 + 1 + 16 characters with no terminating zero, so the append must pass the length.
    // The layout has to match FormatPattern's.
    char text[21];
    for (int i = 0; i < 4; ++i) text[i] = kHex[(bits.sign_exponent >> (12 - 4 * i)) & 15];
    text[4] = ' ';
    for (int i = 0; i < 16; ++i) text[5 + i] = kHex[(bits.significand >> (60 - 4 * i)) & 15];
    out.append(text, sizeof text);
}

std::string FloatBits(float f) {
    std::string text;
    AppendHex(text, std::bit_cast<std::uint32_t>(f), 8);
    return text;
}

std::string ValShown(const Arguments& a) {
    // Converted once, so the pattern and the decimal text describe the same value.
    const long double v = valbench::val(a.bytes);
    return FormatPattern(valbench::to_bits(v)) + "  NumToText " +
           QuoteBytes(valbench::num_to_text(v, valbench::report_digits, true));
}
void ValBatch(const Arguments& a, std::string& out) {
    AppendPattern(out, valbench::to_bits(valbench::val(a.bytes)));
}
std::string VallShown(const Arguments& a) {
    return Decimal(valbench::vall(a.bytes));
}
void VallBatch(const Arguments& a, std::string& out) {
    AppendDecimal(out, valbench::vall(a.bytes));
}
std::string ValfShown(const Arguments& a) {
    const float f = valbench::valf(a.bytes);
    char text[48];
    // Nine significant digits are enough to tell any two 32-bit floats apart.
    std::snprintf(text, sizeof text, "  %.9g", static_cast<double>(f));
    return FloatBits(f) + text;
}
void ValfBatch(const Arguments& a, std::string& out) {
    AppendHex(out, std::bit_cast<std::uint32_t>(valbench::valf(a.bytes)), 8);
}
std::string Val64Shown(const Arguments& a) {
    return Decimal(valbench::val64(a.bytes));
}
void Val64Batch(const Arguments& a, std::string& out) {
    AppendDecimal(out, valbench::val64(a.bytes));
}
// The zero after the bytes ends the text; so does a zero byte inside them.
std::string VornShown(const Arguments& a) {
    return Decimal(valbench::vorn(a.bytes.c_str()));
}
void VornBatch(const Arguments& a, std::string& out) {
    AppendDecimal(out, valbench::vorn(a.bytes.c_str()));
}
// Shared by both forms of `str`: the batch line takes the text bare, and the command line quotes
// it so that a blank at its edge can be seen.
std::string StrText(const Arguments& a) {
    return valbench::num_to_text(valbench::from_bits(a.bits), a.digits, a.keepBlank);
}
void StrBatch(const Arguments& a, std::string& out) {
    out += StrText(a);
}
std::string StrShown(const Arguments& a) {
    return QuoteBytes(StrText(a));
}

} // namespace

// Adding a row means raising the size here and in operations.h, and the names listed in
// RunValconv's unknown-operation message. A row with readsText false is sent to RunStr, whose
// messages and field rules are those of `str`.
const OperationRow kOperations[6] = {
    {"val", "VAL: 80-bit pattern and value", true, ValShown, ValBatch},
    {"vall", "VALL: 32-bit integer", true, VallShown, VallBatch},
    {"valf", "VALF: 32-bit float", true, ValfShown, ValfBatch},
    {"val64", "VAL64: 64-bit integer", true, Val64Shown, Val64Batch},
    {"vorn", "Vorn: 32-bit integer of a zero-terminated text", true, VornShown, VornBatch},
    {"str", "NumToText of an 80-bit value", false, StrShown, StrBatch},
};

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid and is not for the caller to free.
const OperationRow* FindOperation(std::string_view name) {
    for (const OperationRow& row : kOperations) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

// Checks the fields from left to right and reports the first one refused. `into` may be partly
// filled by then: a bad count leaves the new pattern in place, so use it only after kNone.
StrError ParseStrFields(std::string_view signExponent, std::string_view significand,
                        std::string_view digits, std::string_view blank, Arguments& into) {
    if (!ParsePattern(signExponent, significand, into.bits)) return StrError::kPattern;
    if (!ParseInt32(digits, into.digits)) return StrError::kDigits;
    if (blank != "keep" && blank != "drop") return StrError::kBlank;
    into.keepBlank = blank == "keep";
    return StrError::kNone;
}
