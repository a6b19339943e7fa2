// NumToText on any 10-byte pattern, any digit count, either blank setting: a text of 1 to 26
// characters in the right sign position, never ending in a blank. And a property from an
// independent source: with 18 digits a whole number below 10^18 is written as its digits, as
// std::to_string writes them.
#include <string>

#include "fuzz_support.h"
#include "runtime/num_to_text.h"

using namespace valbench;

namespace {

std::string Format(long double value, std::int32_t n, std::uint32_t options) {
    TempStack s{};
    NumToText(s, value, n, options);
    FUZZ_CHECK(s.depth == 1 && s.error == 0);
    std::string text(TextBytes(TopWord(s)));
    PopRelease(s);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureStandingControlWord();
    if (size < 15) return 0;
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::int32_t n;
    std::memcpy(&significand, data, 8);
    std::memcpy(&signExponent, data + 8, 2);
    std::memcpy(&n, data + 10, 4);
    const bool keep = data[14] & 1;

    const std::string text =
        Format(x87::FromBits(signExponent, significand), n, keep ? kKeepBlank : 0);
    FUZZ_CHECK(!text.empty() && text.size() <= 26);
    FUZZ_CHECK(text.back() != ' ');
    if (keep) FUZZ_CHECK(text[0] == ' ' || text[0] == '-');
    if (!keep) FUZZ_CHECK(text[0] != ' ');
    for (char c : text)
        FUZZ_CHECK((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'E' ||
                   c == ' ');

    const std::uint64_t whole = significand % 1000000000000000000ull;
    FUZZ_CHECK(Format(static_cast<long double>(whole), 18, 0) == std::to_string(whole));
    return 0;
}
