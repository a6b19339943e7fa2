#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "runtime/val.h"
#include "tests/support/bits.h"
#include "tests/support/owned_text.h"
#include "tests/support/storage_fixture.h"

using namespace valbench;

namespace {

x87::Bits ValOf(std::string_view bytes) {
    OwnedText t(bytes);
    TempStack s{};
    PushBorrowed(s, t.text);
    const long double v = VAL(s);
    EXPECT_EQ(s.depth, 0);
    return x87::ToBits(v);
}

struct Case {
    std::string text;
    x87::Bits expected;
};

constexpr x87::Bits kZero{0x0000, 0};
constexpr x87::Bits kNegativeZero{0x8000, 0};
constexpr x87::Bits kOne{0x3FFF, 0x8000000000000000};
constexpr x87::Bits kFive{0x4001, 0xA000000000000000};
constexpr x87::Bits kMinusOne{0xBFFF, 0x8000000000000000};
constexpr x87::Bits kOverflow{0x407E, 0x8000000000000000}; // 2^127

const Case kDecimalCases[] = {
    {"27959", {0x400D, 0xDA6E000000000000}},
    {"$-2,279.59", kZero},
    {"07-01766566", {0x4001, 0xE000000000000000}},
    {" 12.5E3", {0x400C, 0xC350000000000000}},
    {"-.5", {0xBFFE, 0x8000000000000000}},
    {"1D2", {0x4005, 0xC800000000000000}},
    {"", kZero},
    {"   ", kZero},
    {".", kZero},
    {"+", kZero},
    {".E2", kZero},
    {"-", kNegativeZero},
    {"-0", kNegativeZero},
    {"- 5", kNegativeZero},
    {"--5", kNegativeZero},
    {"+5", kFive},
    {"\t5", kFive},
    {"\n5", kFive},
    {" 5", kFive},
    {"\r5", kZero},
    {std::string(Bytes("\0"
                       "5")),
     kZero},
    {std::string(Bytes("5\0"
                       "5")),
     kFive},
    {"\xA0"
     "5",
     kZero},
    {"5\xB5"
     "5",
     kFive},
    {"1,000", kOne},
    {"1 000", kOne},
    {"007.5", {0x4001, 0xF000000000000000}},
    {"5.E2", {0x4007, 0xFA00000000000000}},
    {"1.2.3", {0x3FFF, 0x999999999999999A}},
    {"0.1", {0x3FFB, 0xCCCCCCCCCCCCCCCD}},
    {"00.050", {0x3FFA, 0xCCCCCCCCCCCCCCCD}},
    {"999999999999999999", {0x403A, 0xDE0B6B3A763FFFF0}},
    {"9999999999999999999", {0x403E, 0x8AC7230489E7FFF6}},
    {"12345678901234567890", {0x403E, 0xAB54A98CEB1F0A78}},
    {"1.0000000000000000009", kOne},
    {"1E", kOne},
    {"1E+", kOne},
    {"1E-x", kOne},
    {"1e--5", kOne},
    {"1.5d-3", {0x3FF5, 0xC49BA5E353F7CED9}},
    {"1E33", {0x406C, 0xC5371912364CE306}},  // one unit above the nearest value
    {"1E-30", {0x3F9B, 0xA2425FF75E14FC31}}, // one unit below the nearest value
    {"9.99E4931", {0x7FFE, 0xD6F59CFA9996639D}},
    {"1E4932", kOverflow},
    {"-1E5000", {0xC07E, 0x8000000000000000}},
    {"1E70000", kOverflow},
    {"1E99999", kOverflow},
    {"1E-5000", kZero},
    {"-1E-5000", kNegativeZero},
    {"0E5000", kZero},
    {"1E-4932", {0x0000, 0x261247C8F29357F0}},
    {"-&HFF", kNegativeZero},
    {"\v5", kZero}, // VT and FF are no blanks
    {"\f5", kZero},
    {"1e2", {0x4005, 0xC800000000000000}},
    {"1d2", {0x4005, 0xC800000000000000}},
    {"1E+02", {0x4005, 0xC800000000000000}},
    // The exponent part saturates at 9999 and stays there: 0.1E-9990 * 10^9999 = 1E8. Reading
    // on (x = 10000 or 12345) would give 1E9 or overflow.
    {"." + std::string(9990, '0') + "1E10000", {0x4019, 0xBEBC200000000000}},
    {"." + std::string(9990, '0') + "1E12345", {0x4019, 0xBEBC200000000000}},
    {"-." + std::string(9990, '0') + "1E+99999", {0xC019, 0xBEBC200000000000}},
    {"1" + std::string(9990, '0') + "E-99999", {0x3FE1, 0x89705F4136B4A597}}, // 1E-9
    {"1E27", {0x4058, 0xCECB8F27F4200F3A}},                                   // exact power
    {"1E28", {0x405C, 0x813F3978F8940984}},                                   // rounded power
    {"123456789012345678E-18", {0x3FFB, 0xFCD6E9BA37B2F85D}},
    {"1E-27", {0x3FA5, 0x9E74D1B791E07E48}},
    // Runs of digits read eight at a time: across the point, across the 18th digit, past it.
    {"1234567890.1234567890123", {0x401D, 0x932C05A43F35BA21}},
    {"12345678.123456789012", {0x4016, 0xBC614E1F9ADD3739}},
    {"99999999999999999.9999999", {0x4037, 0xB1A2BC2EC4FFFFF3}},
    {"0.000123456789012345678901", {0x3FF2, 0x81742DF0C05BA1FA}},
    {"123456781234567812345678E-30", {0x3FE8, 0x848F8AA7DB814DB3}},
    {"1.00000000000000000000000001", kOne},
    {"12345678901234567E5", {0x4045, 0x85DA247617B03DBD}},
    {"123456789012345678123456789E-10", {0x4034, 0xAF715175AD2E1F33}},
    // ":" is the byte just above "9": no digit inside a group of four either.
    {"1:34", kOne},
    {"12:4", {0x4002, 0xC000000000000000}},
    {"123:", {0x4005, 0xF600000000000000}},
    // And in a group of eight, with the byte just below "0" ("/") as well.
    {"1234:678", {0x4009, 0x9A40000000000000}},
    {"1234/678", {0x4009, 0x9A40000000000000}},
    {"1/34", kOne},
    // The short path reads at most four exponent digits; past them the general scan
    // saturates, where a 32-bit wrap would read 2^32 as 0 and 2^32 + 1 as 1.
    {"1E4294967296", kOverflow},
    {"1E4294967297", kOverflow},
};

const Case kRadixCases[] = {
    {"&HFF", {0x4006, 0xFF00000000000000}},
    {"&B101", {0x4001, 0xA000000000000000}},
    {"&HFFFF", kMinusOne},
    {"&HFFFF%", kMinusOne},
    {"&HFFFF&", {0x400E, 0xFFFF000000000000}},
    {"&H0FFFF", {0x400E, 0xFFFF000000000000}},
    {"&HFFFF?", {0x400E, 0xFFFF000000000000}},
    {"&H8000", {0xC00E, 0x8000000000000000}},
    {"&H7FFF", {0x400D, 0xFFFE000000000000}},
    {"&H10000", {0x400F, 0x8000000000000000}},
    {"&HFFFFFFFF", kMinusOne},
    {"&HFFFFFFFF&", kMinusOne},
    {"&HFFFFFFFF&&", {0x401E, 0xFFFFFFFF00000000}},
    {"&H0FFFFFFFF", {0x401E, 0xFFFFFFFF00000000}},
    {"&H8000000000000000", {0xC03E, 0x8000000000000000}},
    {"&HFFFFFFFFFFFFFFFF", kMinusOne},
    {"&HFFFFFFFFFFFFFFFF?", kZero},
    {"&H7FFFFFFFFFFFFFFF?", {0x403D, 0xFFFFFFFFFFFFFFFE}},
    {"&H10000000000000000", kZero},
    {"&H00000000000000000001", kOne},
    {"&17", {0x4002, 0xF000000000000000}},
    {"&Q17", {0x4002, 0xF000000000000000}},
    {"&o17", {0x4002, 0xF000000000000000}},
    {"&h1f", {0x4003, 0xF800000000000000}},
    {"&HFF G", {0x4006, 0xFF00000000000000}},
    {"&9", kZero},
    {"&A", kZero},
    {"&", kZero},
    {"&H", kZero},
    {"&B2", kZero},
    {"&H-1", kZero},
    {"& HFF", kZero},
    {"  &B11", {0x4000, 0xC000000000000000}},
    {"&B" + std::string(64, '1'), kMinusOne},
    {"&B1" + std::string(64, '0'), kZero},
    {"&1777777777777777777777", kMinusOne}, // 64 bits in octal: 1 + 21 * 3
    {"&2000000000000000000000", kZero},     // 65 bits
    {"&O4000000000000000000000", kZero},    // 66 bits: the top bit of three leaves first
    {"&HFFFFFFFFFFFFFFFF0", kZero},         // 68 bits
    {"&H10000000000000001", kZero},         // 65 bits, the lost one below the top nibble
    {"&O2000000000000000000001", kZero},    // 65 bits, the lost one below the top digit
    {"&q17", {0x4002, 0xF000000000000000}},
    {"&H0FFFFFFFFFFFFFFFF", kMinusOne}, // a leading zero does not count
    // Rows of the result table that two conditions both claim: the first row that applies wins.
    {"&H0FFFFFFFFFFFFFFFF?", kZero},                // "?" before the leading zero
    {"&H08000000000000000?", kZero},                // "?" before the leading zero
    {"&HFFFFFFFFFFFFFFFF&&", kMinusOne},            // 2^32 or more before "&&"
    {"&H0FFFF%", {0x400E, 0xFFFF000000000000}},     // the leading zero before "%"
    {"&H0FFFFFFFF&", {0x401E, 0xFFFFFFFF00000000}}, // the leading zero before 2^16
    {"&H1FFFFFFFF", {0x401F, 0xFFFFFFFF80000000}},  // 2^32 or more before 2^16
    {"&HFFFF??", {0x400E, 0xFFFF000000000000}},     // further "?" change nothing
    {"&HFFFF&&", {0x400E, 0xFFFF000000000000}},     // "&&" keeps U below 2^16 too
    {"&HFFFFFFFF&x", kMinusOne},                    // "&" alone: 2^16 or more first
    {"&HFFFF&%", {0x400E, 0xFFFF000000000000}},     // the first suffix byte decides
    {"&HFFFF%&", kMinusOne},
};

TEST(Val, DecimalTextsGiveTheirExactPatterns) {
    for (const Case& c : kDecimalCases) {
        SCOPED_TRACE("text \"" + std::string(c.text) + "\"");
        EXPECT_EQ(ValOf(c.text), c.expected);
    }
}

TEST(Val, RadixTextsGiveTheirExactPatterns) {
    for (const Case& c : kRadixCases) {
        SCOPED_TRACE("text \"" + std::string(c.text) + "\"");
        EXPECT_EQ(ValOf(c.text), c.expected);
    }
}

TEST(Val, WholeNumbersUpTo18DigitsAreExact) {
    std::uint64_t v = 0;
    for (int digits = 1; digits <= 18; ++digits) {
        v = v * 10 + static_cast<std::uint64_t>(digits % 10);
        SCOPED_TRACE(std::to_string(v));
        EXPECT_EQ(ValOf(std::to_string(v)), x87::ToBits(static_cast<long double>(v)));
    }
}

TEST(Val, WholeNumbersReadTheSameOnTheFastPathAsOnTheGeneralOne) {
    // 4 to 8 digits that end the text take a path of their own. "E0" after them changes no
    // value but sends the text down the general scan: both must give the same bits, also where
    // a byte just outside the digits ("/" and ":") or leading zeros make the fast path step
    // aside.
    const std::string texts[] = {
        "1234",      "0000",     "9999",          "27959",      "100000",    "999999",
        "1000000",   "2147483",  "12345678",      "99999999",   "10000000",  "00012345",
        "-27959",    "+27959",   "-99999999",     "0012345678", "123456789", "1234567/",
        "1234567:",  "/1234567", ":1234567",      "12/4",       "12:4",      "1234 ",
        " 12345678", "1234567a", "0000000000001",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ValOf(text), ValOf(text + "E0"));
    }
    for (std::uint32_t v = 1; v < 100000000; v = v * 3 + 7) {
        const std::string text = std::to_string(v);
        EXPECT_EQ(ValOf(text), x87::ToBits(static_cast<long double>(v))) << text;
    }
}

TEST(Val, ShortDecimalsReadTheSameOnTheFastPathAsOnTheGeneralOne) {
    // At most 18 digits with perhaps a point, an exponent of at most four digits, ending the
    // text, k within the exact powers: a path of its own, which reads digits in groups of eight
    // and four. An "x" after the text changes no value but sends it down the general scan. Both
    // must give the same bits, at the edges of the fast path (18 digits, k = -27 and 27, four
    // exponent digits, groups that fill or overfill the 18), where the power's table changes
    // (k = 22 and 23) and just beyond them.
    const std::string texts[] = {
        "1.5",
        "0.1",
        ".5",
        "5.",
        "-0.0",
        "-.0E0",
        ".",
        "-",
        "1E",
        "1E+",
        "1e-0",
        "1D3",
        "1d-3",
        "2.5E0009",
        "1E0027",
        "1E27",
        "1E28",
        "999999999E27",
        "1E-27",
        ".000000001E-18",
        "1.5E-26",
        "123456789.987654321",
        "123456789.123456789E-18",
        "1.0000000001",
        "1234567890.5",
        "0.000000000",
        "00000.5",
        "-123.456E-7",
        "9.99999999E27",
        "12345E-3",
        "1.2345E2",
        "+7.25",
        "1E-28",
        "0E99999",
        "5E10000",
        "1.E5",
        ".E5",
        "3.14159265E+0",
        "1E22",
        "1E23",
        "1E-22",
        "1E-23",
        "9.999999999999999E22",
        "12345678E-22",
        "12345678.12345678",
        "1234567890123456",
        "12345678901234567",
        "123456789012345678",
        "1234567890123456789",
        "123456789012345678901234",
        "1234567890123456789012345",
        ".123456789012345678",
        ".1234567890123456789",
        "99999999.9999999999",
        "9999999999999999.99",
        "1234.5678",
        "-0012345678.5",
        " 7.25",
        "0.000000000000000001",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ValOf(text), ValOf(text + "x"));
    }
    // And a sweep over the forms: digits before and after the point, exponents around zero.
    std::uint64_t seed = 0x9E3779B97F4A7C15;
    auto next = [&seed](std::uint64_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % n;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text = next(5) == 0 ? "-" : "";
        for (std::uint64_t d = next(20); d > 0; --d) text += static_cast<char>('0' + next(10));
        if (next(3) != 0) {
            text += '.';
            for (std::uint64_t d = next(20); d > 0; --d) text += static_cast<char>('0' + next(10));
        }
        if (next(2) == 0) {
            text += "E";
            text += next(2) == 0 ? "-" : "";
            text += std::to_string(next(40));
        }
        ASSERT_EQ(ValOf(text), ValOf(text + "x")) << text;
    }
}

TEST(Val, ReadsNoByteBeyondTheCountWhereTheBlockGoesOn) {
    // The scans stop at the zero byte after a text. A block whose count is smaller than its
    // bytes (the library cuts the count of a text beyond 4 GiB to 32 bits) has no zero there:
    // what lies beyond the count must still not be read as part of the number.
    struct CutCase {
        const char* bytes;
        std::uint32_t count;
        const char* sameAs;
    };
    const CutCase cases[] = {
        {"123456", 3, "123"},
        {"12345678901", 2, "12"},
        {"1.5E10", 3, "1.5"},
        {"12.5", 2, "12"},
        {"1E1234", 3, "1E1"},
        {"1.25", 4, "1.25"},
        {"123456789.5", 9, "123456789"},
        {"7", 0, ""},
        {"-3.25E-2", 6, "-3.25E"},
        {"0.000123", 5, "0.000"},
    };
    auto setCount = [](const OwnedText& t, std::uint32_t count) {
        std::memcpy(reinterpret_cast<unsigned char*>(t.text.word) - sizeof count, &count,
                    sizeof count);
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        OwnedText t(c.bytes);
        setCount(t, c.count);
        TempStack s{};
        PushBorrowed(s, t.text);
        const x87::Bits cut = x87::ToBits(VAL(s));
        setCount(t, static_cast<std::uint32_t>(std::strlen(c.bytes))); // as it was, for the free
        EXPECT_EQ(cut, ValOf(c.sameAs));
    }
}

// `head`, `count` bytes `fill`, then `tail`.
std::string Long(std::string_view head, std::size_t count, char fill, std::string_view tail = "") {
    std::string text(head);
    text.append(count, fill);
    text.append(tail);
    return text;
}

TEST(Val, LongTextsReadAsTheirValue) {
    struct LongCase {
        const char* name;
        std::string text;
        x87::Bits expected;
    };
    const LongCase cases[] = {
        {"40,000 significant digits", Long("1", 39999, '0'), kOverflow},
        {"1 and a point and 39,998 zeros", Long("1.", 39998, '0'), kOne},
        {"39,995 leading zeros", Long("", 39995, '0', "27959"), {0x400D, 0xDA6E000000000000}},
        {"40,000 zeros after the point", Long(".", 39998, '0', "5"), kZero},
        {"a million zeros after the point", Long("-.", 999997, '0', "5"), kNegativeZero},
        {"a million significant digits", Long("9", 999999, '0'), kOverflow},
        {"a million blanks", Long("", 999999, ' ', "5"), kFive},
        {"a long exponent", Long("5E", 40000, '0', "1"), {0x4004, 0xC800000000000000}},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValOf(c.text), c.expected);
    }
}

TEST(Val, SmallestValuesReadAlikeHoweverManyDigitsTheyHave) {
    // Below 10^-4914 a text with many digits has k < -4932, whose power of ten is beyond the
    // 80-bit range: M is divided by the exact 10^(-k-4932) first, then by 10^4932.
    constexpr x87::Bits kTenToMinus4932{0x0000, 0x261247C8F29357F0};
    constexpr x87::Bits kOnePointFiveToMinus4933{0x0000, 0x05B5F12AF12FB397};
    const Case cases[] = {
        {"1E-4932", kTenToMinus4932}, // k = -4932: one division, as before
        {"1.0E-4932", kTenToMinus4932},
        {"10E-4933", kTenToMinus4932},
        {"1.00000000000000000E-4932", kTenToMinus4932}, // 18 digits: the largest first step
        {"-1.0E-4932", {0x8000, 0x261247C8F29357F0}},
        {"7.56915283299362559939E-4928", {0x000F, 0xAFE24C2F0CC6F6D3}}, // a normal number
        {"1.5E-4933", kOnePointFiveToMinus4933},
        {"15E-4934", kOnePointFiveToMinus4933},
        {"1.23456789012345678E-4916", {0x0034, 0xD0BACA0AB2C33170}},
        {"1.2345678901234567E-4916", {0x0034, 0xD0BACA0AB2C32DA1}}, // k = -4932
        {"1.23456789012345678E-4932", {0x0000, 0x2F0071E12F1503FB}},
        {"-1.23456789012345678E-4916", {0x8034, 0xD0BACA0AB2C33170}},
        {"1.23456789012345678E-4933", {0x0000, 0x04B33E9684B54D33}}, // k = -4950
        {"9.9E-4933", {0x0000, 0x25B0D14E9E3AD480}},                 // E = -4932
        {"9.9E-4934", kZero}, // E = -4933: zero before any arithmetic
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValOf(c.text), c.expected);
    }
}

using ValArgument = StorageTest;

TEST_F(ValArgument, OwnedTextsAreFreedAndBorrowedOnesLeftAlone) {
    OwnedText variable("12.5");
    TempStack s{};
    PushBorrowed(s, variable.text);
    EXPECT_EQ(VAL(s), 12.5L);
    EXPECT_EQ(Releases(), 0);

    constexpr TextLiteral kLiteral{"&H10"};
    PushBorrowed(s, kLiteral);
    EXPECT_EQ(VAL(s), 16.0L);

    HandleWord owned = TextAlloc(s, 3);
    std::memcpy(reinterpret_cast<void*>(owned), "-42", 3);
    PushOwned(s, owned);
    EXPECT_EQ(VAL(s), -42.0L);
    EXPECT_EQ(Releases(), 1);

    PushEmpty(s);
    EXPECT_EQ(x87::ToBits(VAL(s)), kZero);
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(TextData(variable.text)), 4), "12.5");
}

TEST_F(ValArgument, AnOwnedTextIsFreedOnEveryPath) {
    // Each path of VAL frees an owned text once it has read it; none leaks it or frees it twice.
    const struct {
        const char* path;
        std::string_view text;
        long double value;
    } kPaths[] = {
        {"4 to 8 digits", "12345", 12345.0L},
        {"whole number after a sign", "-123456", -123456.0L},
        {"short decimal", "1.5", 1.5L},
        {"general scan", "1234567890123456789012E-3", 1234567890123456780.0L}, // 18 digits kept
        {"radix", "&HFF", 255.0L},
        {"no number", "x", 0.0L},
    };
    for (const auto& c : kPaths) {
        SCOPED_TRACE(c.path);
        TempStack s{};
        const std::int64_t releasedBefore = Releases();
        HandleWord owned = TextAlloc(s, static_cast<std::int32_t>(c.text.size()));
        ASSERT_NE(owned, HandleWord{0});
        std::memcpy(reinterpret_cast<void*>(owned), c.text.data(), c.text.size());
        PushOwned(s, owned);
        EXPECT_EQ(VAL(s), c.value);
        EXPECT_EQ(Releases() - releasedBefore, 1);
        EXPECT_EQ(s.depth, 0);
    }
}

TEST(StoreRoundedInt32, RoundsToNearestEvenAndKeepsTheLow32Bits) {
    struct StoreCase {
        long double value;
        std::int32_t expected;
    };
    const StoreCase cases[] = {
        {27959.0L, 27959},
        {2.5L, 2},
        {3.5L, 4},
        {-2.5L, -2},
        {-3.5L, -4},
        {2.4999999L, 2},
        {4294967297.0L, 1},          // 2^32 + 1
        {2147483648.0L, INT32_MIN},  // 2^31
        {-2147483649.0L, INT32_MAX}, // -2^31 - 1
        {0x1p127L, 0},               // beyond 64 bits: the indefinite -2^63, low half 0
        {-0.0L, 0},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(PatternText(x87::ToBits(c.value)));
        EXPECT_EQ(x87::StoreRoundedInt32(c.value), c.expected);
    }
}

} // namespace
