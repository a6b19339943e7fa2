// num_to_text on values near 1E-300, the magnitudes whose scaling to 18 digits needs powers of
// ten beyond a double's range. Natively every text is checked against the table. With
// --unchecked the program only formats them: for a run under Valgrind, whose x87 arithmetic is
// done in doubles, so that the texts are not the run-time's but the loop must still end.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include <valbench/valbench.h>

namespace {

struct Case {
    std::uint16_t signExponent;
    std::uint64_t significand;
    const char* text15; // 15 digits, blank kept
    const char* text18;
};

// The nearest extended values of the decimals they show (and, beside 1E-298, a value just
// below it that 18 digits keep apart).
constexpr Case kCases[] = {
    {0x3C3B, 0xC795830D75038C1E, " 1E-290", " 1E-290"},
    {0x3C38, 0x9FAACF3DF73609B1, " 1E-291", " 1E-291"},
    {0x3C34, 0xFF77B1FCBEBCDC4F, " 1E-292", " 1E-292"},
    {0x3C31, 0xCC5FC196FEFD7D0C, " 1E-293", " 1E-293"},
    {0x3C2E, 0xA37FCE126597973D, " 1E-294", " 1E-294"},
    {0x3C2B, 0x82CCA4DB847945CA, " 1E-295", " 1E-295"},
    {0x3C27, 0xD1476E2C07286FAA, " 1E-296", " 1E-296"},
    {0x3C24, 0xA76C582338ED2622, " 1E-297", " 1E-297"},
    {0x3C21, 0x85F0468293F0EB4E, " 1E-298", " 1E-298"},
    {0x3C1D, 0xD64D3D9DB981787D, " 1E-299", " 1E-299"},
    {0x3C1A, 0xAB70FE17C79AC6CA, " 1E-300", " 1E-300"},
    {0x3C17, 0x892731AC9FAF056F, " 1E-301", " 1E-301"},
    {0x3C13, 0xDB71E91432B1A24B, " 1E-302", " 1E-302"},
    {0x3C10, 0xAF8E5410288E1B6F, " 1E-303", " 1E-303"},
    {0x3C0D, 0x8C71DCD9BA0B4926, " 1E-304", " 1E-304"},
    {0x3C09, 0xE0B62E2929ABA83C, " 1E-305", " 1E-305"},
    {0x3C06, 0xB3C4F1BA87BC8697, " 1E-306", " 1E-306"},
    {0x3C03, 0x8FD0C16206306BAC, " 1E-307", " 1E-307"},
    {0x3BFF, 0xE61ACF033D1A45DF, " 1E-308", " 1E-308"},
    {0x3BFC, 0xB8157268FDAE9E4C, " 1E-309", " 1E-309"},
    {0x3BF9, 0x93445B8731587EA3, " 1E-310", " 1E-310"},
    {0x3C1B, 0xD64D3D9DB981787D, " 2.5E-300", " 2.5E-300"},
    {0x3C19, 0xF2746893B11128D2, " 7.07106781186548E-301", " 7.0710678118654752E-301"},
    {0x3C21, 0x85F0468293F0EAEE, " 1E-298", " 9.9999999999999999E-299"},
    {0x3C26, 0x8A1FC8B6A89072A9, " 3.3E-297", " 3.3E-297"},
};

} // namespace

int main(int argc, char** argv) {
    const bool check = !(argc == 2 && std::strcmp(argv[1], "--unchecked") == 0);
    int wrong = 0;
    for (const Case& c : kCases) {
        for (const bool negative : {false, true}) {
            const auto signExponent =
                static_cast<std::uint16_t>(c.signExponent | (negative ? 0x8000 : 0));
            const long double value = valbench::from_bits({signExponent, c.significand});
            const std::string t15 = valbench::num_to_text(value, 15, true);
            const std::string t18 = valbench::num_to_text(value, 18, true);
            if (!check) continue;
            for (const auto& [got, due] : {std::pair{t15, c.text15}, {t18, c.text18}}) {
                std::string want = due;
                if (negative) want[0] = '-';
                if (got == want) continue;
                std::printf("%04X %016llX: \"%s\", due \"%s\"\n", signExponent,
                            static_cast<unsigned long long>(c.significand), got.c_str(),
                            want.c_str());
                ++wrong;
            }
        }
    }
    std::printf("%zu values, %s\n", std::size(kCases) * 2,
                check ? (wrong ? "wrong texts" : "every text right") : "formatted, unchecked");
    return wrong == 0 ? 0 : 1;
}
