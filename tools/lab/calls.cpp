/*
 * Puts conversions of text to numbers, and of numbers to text, behind functions of like shape, so
 * the lab can time them alike. LabTexts lays the inputs out once; the readers then take a LabText
 * and use its begin and end, or just begin and the terminating zero. The writers fill the caller's
 * buffer and return a length, except CallNumToText, which pushes its text on gLabStack and takes
 * it off again.
 */
#include "calls.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#define FMT_HEADER_ONLY
#include <boost/spirit/home/x3.hpp>
#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include "runtime/kept_call.h"
#include "runtime/num_to_text.h"
#include "runtime/val.h"
#include "runtime/x87.h"

LabTexts::LabTexts(const std::vector<Input>& inputs) {
    storage_.reserve(inputs.size());
    texts_.reserve(inputs.size());
    for (const Input& in : inputs) {
        // The bytes of the block double as the zero-terminated text.
        std::vector<std::uint32_t>& block = storage_.emplace_back(TextBlockWords(in.text.size()));
        const char* bytes = LayOutTextBlock(block.data(), in.text);
        // An empty text gets handle 0, while begin and end still bound an empty range in its
        // block.
        texts_.push_back(
            LabText{DynString{in.text.empty() ? 0 : reinterpret_cast<HandleWord>(bytes)}, bytes,
                    bytes + in.text.size()});
    }
}

VALBENCH_KEPT_CALL std::int32_t CallFromCharsInt32(const LabText& t) {
    std::int32_t v = 0;
    // A failed read leaves v untouched, so text beyond the int32 range, such as 3000000000, gives
    // 0.
    std::from_chars(t.begin, t.end, v);
    return v;
}

VALBENCH_KEPT_CALL long CallStrtol(const LabText& t) {
    return std::strtol(t.begin, nullptr, 10);
}

VALBENCH_KEPT_CALL std::int32_t CallSpiritInt(const LabText& t) {
    std::int32_t v = 0;
    const char* first = t.begin;
    boost::spirit::x3::parse(first, t.end, boost::spirit::x3::int_, v);
    return v;
}

VALBENCH_KEPT_CALL double CallFromCharsDouble(const LabText& t) {
    double v = 0;
    const auto r = std::from_chars(t.begin, t.end, v);
    // Text after the number is no error: 12abc gives 12.
    return r.ec == std::errc{} ? v : kNoValue;
}

VALBENCH_KEPT_CALL double CallStrtod(const LabText& t) {
    return std::strtod(t.begin, nullptr);
}

VALBENCH_KEPT_CALL long double CallStrtold(const LabText& t) {
    return std::strtold(t.begin, nullptr);
}

VALBENCH_KEPT_CALL double CallFastFloat(const LabText& t) {
    double v = 0;
    const auto r = fast_float::from_chars(t.begin, t.end, v);
    return r.ec == std::errc{} ? v : kNoValue;
}

VALBENCH_KEPT_CALL double CallSpiritDouble(const LabText& t) {
    double v = 0;
    const char* first = t.begin;
    return boost::spirit::x3::parse(first, t.end, boost::spirit::x3::double_, v) ? v : kNoValue;
}

VALBENCH_KEPT_CALL std::int32_t CallNumToText(long double number, char*) {
    NumToText(gLabStack, number, 15, kKeepBlank);
    return TextLength(gLabStack); // pops and releases the result
}

std::string NumToTextOf(long double number) {
    TempStack stack{};
    NumToText(stack, number, 15, kKeepBlank);
    // The text is copied out before PopRelease gives it up.
    std::string text(TextBytes(TopWord(stack)));
    PopRelease(stack);
    return text;
}

VALBENCH_KEPT_CALL std::int32_t CallSnprintf(long double number, char* buffer) {
    return std::snprintf(buffer, 64, "%.15Lg", number);
}

VALBENCH_KEPT_CALL std::int32_t CallToChars(long double number, char* buffer) {
    // to_chars writes no terminator, so the last of the 64 bytes is kept for it.
    const auto r = std::to_chars(buffer, buffer + 63, number, std::chars_format::general, 15);
    *r.ptr = '\0';
    return static_cast<std::int32_t>(r.ptr - buffer);
}

VALBENCH_KEPT_CALL std::int32_t CallFmtLongDouble(long double number, char* buffer) {
    const auto r = fmt::format_to_n(buffer, 63, "{:.15g}", number);
    *r.out = '\0';
    return static_cast<std::int32_t>(r.size);
}

VALBENCH_KEPT_CALL std::int32_t CallFmtDouble(long double number, char* buffer) {
    // The narrowing to double is part of the timed call.
    const auto r = fmt::format_to_n(buffer, 63, "{:.15g}", static_cast<double>(number));
    *r.out = '\0';
    return static_cast<std::int32_t>(r.size);
}
