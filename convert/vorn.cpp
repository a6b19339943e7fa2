#include "vorn.h"

namespace valbench {

// Value, flag, address and current byte stay in registers; one load per byte. The tests are in a
// fixed order: below "0" first (then the point, then the minus), above "9" only for bytes from
// "0" up. The loop is tested at the bottom, where loading the next byte is also the end test.
std::int32_t Vorn(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::uint32_t value = 0; // unsigned: the wrap-around is defined
    bool negative = false;
    unsigned char ch = *p;
    if (ch == 0) return 0;
    do {
        if (ch < '0') {
            if (ch == '.') break;
            if (ch == '-') negative = true;
        } else if (ch <= '9') {
            value = value * 10 + (ch - std::uint32_t{'0'});
        }
        ch = *++p;
    } while (ch != 0);
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

} // namespace valbench
