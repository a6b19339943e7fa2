/*
 * Formats one long double per call and returns the length of the text, so writers with different
 * output styles yield the same kind of result. NumToTextOf and ApiNumToTextOf return the text
 * itself, for comparison. NumToText leaves its result on a stack, which has to be popped each
 * time.
 */
#include "calls_formatting.h"

#include <charconv>
#include <cstdio>

#include <fmt/format.h> // header-only: the target fmt::fmt-header-only says so

#include "runtime/kept_call.h"
#include "runtime/num_to_text.h"
#include "texts.h"
#include "valbench/valbench.h"

using namespace valbench;

namespace lab {

VALBENCH_KEPT_CALL std::int32_t CallNumToText(long double number, char*) {
    NumToText(gLabStack, number, kReportDigits, kKeepBlank);
    return TextLength(gLabStack); // pops and releases the result
}

VALBENCH_KEPT_CALL std::int32_t CallApiNumToText(long double number, char*) {
    return static_cast<std::int32_t>(valbench::num_to_text(number).size());
}

std::string ApiNumToTextOf(long double number) {
    return valbench::num_to_text(number);
}

std::string NumToTextOf(long double number) {
    TempStack stack{};
    NumToText(stack, number, kReportDigits, kKeepBlank);
    // Copies the bytes out first, since PopRelease frees the text they belong to.
    std::string text(TextBytes(TopWord(stack)));
    PopRelease(stack);
    return text;
}

// The peers' format strings spell the report's digit count out.
static_assert(kReportDigits == 15);

VALBENCH_KEPT_CALL std::int32_t CallSnprintf(long double number, char* buffer) {
    return std::snprintf(buffer, 64, "%.15Lg", number);
}

VALBENCH_KEPT_CALL std::int32_t CallToChars(long double number, char* buffer) {
    // to_chars writes no terminator, so the range stops at 63 and r.ptr still has room for one,
    // even when the number does not fit.
    const auto r =
        std::to_chars(buffer, buffer + 63, number, std::chars_format::general, kReportDigits);
    *r.ptr = '\0';
    return static_cast<std::int32_t>(r.ptr - buffer);
}

VALBENCH_KEPT_CALL std::int32_t CallFmtLongDouble(long double number, char* buffer) {
    const auto r = fmt::format_to_n(buffer, 63, "{:.15g}", number);
    *r.out = '\0';
    return static_cast<std::int32_t>(r.size);
}

VALBENCH_KEPT_CALL std::int32_t CallFmtDouble(long double number, char* buffer) {
    // Rounds to double before formatting, so the digits come from the nearest double.
    const auto r = fmt::format_to_n(buffer, 63, "{:.15g}", static_cast<double>(number));
    *r.out = '\0';
    return static_cast<std::int32_t>(r.size);
}

} // namespace lab
