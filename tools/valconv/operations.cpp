#include "operations.h"

#include <bit>
#include <cinttypes>
#include <cstdio>

namespace {

std::string Decimal(long long v) {
    return std::to_string(v);
}

std::string FloatBits(float f) {
    char text[16];
    std::snprintf(text, sizeof text, "%08" PRIX32, std::bit_cast<std::uint32_t>(f));
    return text;
}

std::string ValShown(const Arguments& a) {
    const long double v = valbench::val(a.bytes);
    return FormatPattern(valbench::to_bits(v)) + "  NumToText " +
           QuoteBytes(valbench::num_to_text(v, 15, true));
}
std::string ValBatch(const Arguments& a) {
    return FormatPattern(valbench::to_bits(valbench::val(a.bytes)));
}
std::string Vall(const Arguments& a) {
    return Decimal(valbench::vall(a.bytes));
}
std::string ValfShown(const Arguments& a) {
    const float f = valbench::valf(a.bytes);
    char text[48];
    std::snprintf(text, sizeof text, "  %.9g", static_cast<double>(f));
    return FloatBits(f) + text;
}
std::string ValfBatch(const Arguments& a) {
    return FloatBits(valbench::valf(a.bytes));
}
std::string Val64(const Arguments& a) {
    return Decimal(valbench::val64(a.bytes));
}
// The zero after the bytes ends the text; so does a zero byte inside them.
std::string Vorn(const Arguments& a) {
    return Decimal(valbench::vorn(a.bytes.c_str()));
}
std::string StrBatch(const Arguments& a) {
    return valbench::num_to_text(valbench::from_bits(a.bits), a.digits, a.keepBlank);
}
std::string StrShown(const Arguments& a) {
    return QuoteBytes(StrBatch(a));
}

} // namespace

const OperationRow kOperations[6] = {
    {"val", "VAL: 80-bit pattern and value", true, ValShown, ValBatch},
    {"vall", "VALL: 32-bit integer", true, Vall, Vall},
    {"valf", "VALF: 32-bit float", true, ValfShown, ValfBatch},
    {"val64", "VAL64: 64-bit integer", true, Val64, Val64},
    {"vorn", "Vorn: 32-bit integer of a zero-terminated text", true, Vorn, Vorn},
    {"str", "NumToText of an 80-bit value", false, StrShown, StrBatch},
};

const OperationRow* FindOperation(std::string_view name) {
    for (const OperationRow& row : kOperations) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

StrError ParseStrFields(std::string_view signExponent, std::string_view significand,
                        std::string_view digits, std::string_view blank, Arguments& into) {
    if (!ParsePattern(signExponent, significand, into.bits)) return StrError::kPattern;
    if (!ParseInt32(digits, into.digits)) return StrError::kDigits;
    if (blank != "keep" && blank != "drop") return StrError::kBlank;
    into.keepBlank = blank == "keep";
    return StrError::kNone;
}