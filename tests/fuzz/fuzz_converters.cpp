// The four converters on any bytes: no crash, and Vorn reads nothing past the first zero byte;
// the counted ones' in-place readers on the fuzzer's own bytes, with nothing after them, read
// nothing past them and give what the converters give.
// And a property: on a text with no zero byte and no minus after a nonzero digit (before the
// first point), Vorn and VALL agree, the one honouring every minus, the other only those seen
// while its value is zero.
#include <cstring>
#include <string>

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "fuzz_support.h"

using namespace valbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureStandingControlWord();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FuzzText t(bytes);
    const std::int32_t vall = VALL(t.text);
    const float valf = VALF(t.text);
    const std::int64_t val64 = VAL64(t.text);
    FUZZ_CHECK(VallOfBytes(bytes.data(), bytes.size()) == vall);
    const float valfInPlace = ValfOfBytes(bytes.data(), bytes.size());
    FUZZ_CHECK(std::memcmp(&valfInPlace, &valf, sizeof valf) == 0);
    FUZZ_CHECK(Val64OfBytes(bytes.data(), bytes.size()) == val64);

    // Vorn gets its own exact-size copy up to the first zero: ASan stops any read beyond.
    const std::string_view zeroTerminated = bytes.substr(0, bytes.find('\0'));
    std::vector<char> copy(zeroTerminated.begin(), zeroTerminated.end());
    copy.push_back('\0');
    const std::int32_t vorn = Vorn(copy.data());

    bool comparable = zeroTerminated.size() == bytes.size();
    bool nonzeroDigitSeen = false;
    for (char c : bytes) {
        if (c == '.') break;
        if (c >= '1' && c <= '9') nonzeroDigitSeen = true;
        if (c == '-' && nonzeroDigitSeen) comparable = false;
    }
    if (comparable) FUZZ_CHECK(vorn == vall);
    return 0;
}
