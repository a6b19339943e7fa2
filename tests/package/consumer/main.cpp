// VAL's exact result for "1E33", from an installed valbench: one unit above the nearest value.
#include <cstdio>

#include <valbench/valbench.h>

using namespace valbench;

int main() {
    const valbench::extended_bits bits = valbench::to_bits(valbench::val("1E33"));
    std::printf("valbench %s: 1E33 is %04X %016llX\n", valbench::version(), bits.sign_exponent,
                static_cast<unsigned long long>(bits.significand));
    return bits == valbench::extended_bits{0x406C, 0xC5371912364CE306} ? 0 : 1;
}
