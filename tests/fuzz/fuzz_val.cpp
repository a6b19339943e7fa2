// VAL on any bytes: no crash, no out-of-bounds read; and the in-place reader on the fuzzer's own
// bytes, which have nothing after them (ASan stops a read one byte past), gives VAL's bits.
// And a property from an independent source:
// a decimal text of at most 18 significant digits with |k| <= 27 is read as the nearest 80-bit
// value, which glibc's correctly rounded strtold also gives.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "runtime/val.h"

using namespace valbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureStandingControlWord();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        FuzzText t(bytes);
        TempStack s{};
        PushBorrowed(s, t.text);
        const x87::Bits inBlock = x87::ToBits(VAL(s));
        FUZZ_CHECK(s.depth == 0);
        const x87::Bits inPlace = x87::ToBits(ValOfBytes(bytes.data(), bytes.size()));
        FUZZ_CHECK(inPlace == inBlock);
    }

    // Build M (1 to 18 digits) and k in [-27, 27] from the bytes, and write M * 10^k with the
    // point somewhere and the rest in the exponent.
    if (size < 3) return 0;
    const int digits = 1 + data[0] % 18;
    const int k = static_cast<int>(data[1] % 55) - 27;
    const int pointAt = data[2] % (digits + 1); // digits before the point
    std::string m;
    for (int i = 0; i < digits; ++i) {
        const std::uint8_t b = 3 + static_cast<std::size_t>(i) < size ? data[3 + i] : 7;
        m += static_cast<char>('0' + b % 10);
    }
    if (m[0] == '0') m[0] = '1'; // all 18 count as significant
    const int exponent = k + (digits - pointAt);
    std::string text = (data[0] & 0x80) ? "-" : "";
    text += m.substr(0, pointAt) + "." + m.substr(pointAt) + "E" + std::to_string(exponent);

    FuzzText t(text);
    TempStack s{};
    PushBorrowed(s, t.text);
    const x87::Bits ours = x87::ToBits(VAL(s));
    const x87::Bits nearest = x87::ToBits(std::strtold(text.c_str(), nullptr));
    if (!(ours == nearest)) {
        __builtin_printf("text %s: VAL %04X %016llX, nearest %04X %016llX\n", text.c_str(),
                         ours.signExponent, static_cast<unsigned long long>(ours.significand),
                         nearest.signExponent,
                         static_cast<unsigned long long>(nearest.significand));
        std::abort();
    }
    return 0;
}
