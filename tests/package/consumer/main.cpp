// VAL's exact result for "1E33", from an installed valbench: one unit above the nearest value.
// Beside it, names.cpp defines names the run-time uses inside the library: the results must be
// the library's own all the same.
#include <cstdio>

#include <valbench/valbench.h>

int UsersOwnNames(); // names.cpp

int main() {
    const valbench::extended_bits bits = valbench::to_bits(valbench::val("1E33"));
    std::printf("valbench %s: 1E33 is %04X %016llX\n", valbench::version(), bits.sign_exponent,
                static_cast<unsigned long long>(bits.significand));
    const bool exact = bits == valbench::extended_bits{0x406C, 0xC5371912364CE306};
    // 1.5 needs the run-time's table of powers of ten; names.cpp has a table of that name too.
    const long double oneAndAHalf = valbench::val("1.5");
    const std::string text = valbench::num_to_text(oneAndAHalf, 15, false);
    std::printf("1.5 reads as %s, the user's names give %d\n", text.c_str(), UsersOwnNames());
    return exact && oneAndAHalf == 1.5L && text == "1.5" && UsersOwnNames() == 7 ? 0 : 1;
}
