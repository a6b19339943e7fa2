// The four converters on any bytes: no crash, and Vorn reads nothing past the first zero byte.
// And a property: on a text with no zero byte and no minus after a nonzero digit (before the
// first point), Vorn and VALL agree, the one honouring every minus, the other only those seen
// while its value is zero.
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
    (void)VALF(t.text);
    (void)VAL64(t.text);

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
