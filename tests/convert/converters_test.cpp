/*
 * Pins down four text-to-number converters with tables of ordinary and odd texts. VALL, VALF and
 * VAL64 take a counted string and give an int32, a float and an int64; Vorn takes a
 * zero-terminated one and gives an int32. The last tests feed the same text to Vorn and VALL to
 * show where they part: at a zero byte, past 15 characters through a ZBuf16, and at a minus after
 * a nonzero digit.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "tests/support/owned_text.h"

using namespace valbench;

namespace {

constexpr std::int32_t kInt32Min = INT32_MIN;
constexpr std::int64_t kIndefinite = INT64_MIN; // the x87 integer-indefinite value

// Comparing bits tells -0.0f from 0.0f, which == does not; the text "-" is expected to give -0.0f.
std::uint32_t FloatBits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

struct CountedCase {
    std::string_view text;
    std::int32_t vall;
    float valf;
    std::int64_t val64;
};

// VALL keeps the low 32 bits: 99999999999 - 23 * 2^32 = 1215752191. A minus counts after leading
// zeros ("0-5" is -5) but not after another digit ("5-3" is 53). VAL64 gives the indefinite value
// beyond the int64 range; for -9223372036854775808 that is also the exact result. Literals are
// split after an escape so that the digits behind it are not read as part of it.
const CountedCase kCountedCases[] = {
    {"27959", 27959, 27959.0f, 27959},
    {"$-2,279.59", -2279, -2279.590087890625f, -2279},
    {"07-01766566", 701766566, 701766592.0f, 701766566},
    {"", 0, 0.0f, 0},
    {"0-5", -5, -5.0f, -5},
    {"5-3", 53, 53.0f, 53},
    {"1e3", 13, 13.0f, 13},
    {"12.9", 12, 12.899999618530273f, 12},
    {"0.5", 0, 5.0f, 0},
    {"12.34.5", 12, 12.345000267028809f, 12},
    {"2147483648", kInt32Min, 2147483648.0f, 2147483648},
    {"-2147483648", kInt32Min, -2147483648.0f, -2147483648},
    {"4294967296", 0, 4294967296.0f, 4294967296},
    {"99999999999", 1215752191, 99999997952.0f, 99999999999},
    {" 12 ", 12, 12.0f, 12},
    {"+12", 12, 12.0f, 12},
    {"1,2", 12, 12.0f, 12},
    {"-", 0, -0.0f, 0},
    {"--7", -7, -7.0f, -7},
    {"00-7", -7, -7.0f, -7},
    {Bytes("12\0"
           "34"),
     1234, 1234.0f, 1234},
    {"\x80"
     "1\xff"
     "2\r",
     12, 12.0f, 12},
    {"9223372036854775807", -1, 9223371487098961920.0f, INT64_MAX},
    {"9223372036854775808", 0, 9223371487098961920.0f, kIndefinite},
    // The 23rd fraction digit's divisor, 10^23 mod 2^32, read as a signed 32-bit integer is
    // -159,383,552: 9 / that makes the sum round just below 1. Unsigned it would stay 1.
    {"1.00000000000000000000009", 1, 0.99999994039535522f, 1},
    {"-9223372036854775808", 0, -9223371487098961920.0f, kIndefinite},
    {"92233720368547758070", -10, 92233711572454735872.0f, kIndefinite},
};

TEST(CountedConverters, EachTextGivesItsIntegerFloatAndInt64) {
    for (const CountedCase& c : kCountedCases) {
        SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
        OwnedText t(c.text);
        EXPECT_EQ(VALL(t.text), c.vall);
        EXPECT_EQ(FloatBits(VALF(t.text)), FloatBits(c.valf)) << VALF(t.text);
        EXPECT_EQ(VAL64(t.text), c.val64);
    }
}

TEST(CountedConverters, ReadTheTextInPlaceWithoutChangingIt) {
    OwnedText t("$-2,279.59");
    HandleWord before = t.text.word;
    (void)VALL(t.text);
    (void)VALF(t.text);
    (void)VAL64(t.text);
    // The handle could stay the same while the bytes behind it changed, so both are compared.
    EXPECT_EQ(t.text.word, before);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(TextData(t.text)), 10), "$-2,279.59");
}

TEST(Valf, FractionDivisorWrapsToZeroFromThe32ndDigit) {
    // 10^32 is 0 modulo 2^32: the 32nd fraction digit is divided by zero.
    std::string ones = "1." + std::string(31, '0');
    OwnedText positive(ones + "5");
    EXPECT_EQ(FloatBits(VALF(positive.text)), FloatBits(INFINITY));
    OwnedText zeroOverZero(ones + "0");
    EXPECT_TRUE(std::isnan(VALF(zeroOverZero.text)));
    // 10^31 modulo 2^32 is 2^31, not zero. 5 divided by it is about 2.3e-9 in size, too small to
    // move a float away from 1.
    OwnedText thirtyFirst("1." + std::string(30, '0') + "5");
    EXPECT_EQ(FloatBits(VALF(thirtyFirst.text)), FloatBits(1.0f)) << "still finite";
}

TEST(Valf, RoundsToFloatAfterEveryDigit) {
    // 16777217 is no float: after the 8th digit the accumulator is 16777216, and 10 times that
    // plus 7 rounds to 167772160. Rounding once at the end would give 167772176.
    OwnedText t("167772177");
    EXPECT_EQ(VALF(t.text), 167772160.0f);
}

struct VornCase {
    std::string_view text;
    std::int32_t expected;
};

// A minus counts anywhere before the point, and a second one does not cancel the first. Reading
// stops at the point, so "1.-5" stays 1. The characters / and : are the ASCII neighbours of 0 and
// 9 and test both ends of the digit range.
const VornCase kVornCases[] = {
    {"27959", 27959},
    {"$-2,279.59", -2279},
    {"07-01766566", -701766566},
    {"", 0},
    {"12-", -12},
    {"5-3", -53},
    {"--7", -7},
    {"-", 0},
    {"1.-5", 1},
    {"12.9", 12},
    {"1e3", 13},
    {" 12 ", 12},
    {"2147483648", kInt32Min},
    {"-2147483648", kInt32Min},
    {"4294967296", 0},
    {"\x80"
     "1\xff"
     "2/:",
     12},
};

TEST(Vorn, TableWithSentinelsAfterTheTerminator) {
    for (const VornCase& c : kVornCases) {
        SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
        // The text, its terminator, then bytes that would change the result if they were read.
        char buffer[64];
        std::memcpy(buffer, c.text.data(), c.text.size());
        // Five bytes: the terminator, "-99" and the literal's own zero, which would end an
        // overrun. Reading on from "27959" would give -2795999. A text may have at most 59 bytes
        // to fit the buffer.
        std::memcpy(buffer + c.text.size(),
                    "\0"
                    "-99",
                    5);
        EXPECT_EQ(Vorn(buffer), c.expected);
    }
}

TEST(Vorn, SeesTheTextThroughAZBuf16) {
    struct Case {
        std::string_view text;
        std::int32_t vorn;
        std::int32_t vall;
    };
    // 123456789012345, the first 15 digits, is 2249056121 modulo 2^32, or -2045911175 as a signed
    // number. VALL goes by the counted length, so it reads all 19 digits and also passes the zero
    // byte in the first case.
    const Case cases[] = {
        {Bytes("12\0"
               "34"),
         12, 1234},
        {"1234567890123456789", -2045911175, 2112454933}, // Vorn sees 15 bytes
        {"27959", 27959, 27959},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        OwnedText t(c.text);
        ZBuf16 buffer{};
        TempStack s{};
        // TextToZBuf is handed only the stack as its source, so the text has to be pushed first.
        PushBorrowed(s, t.text);
        TextToZBuf(s, buffer.bytes, sizeof buffer.bytes);
        EXPECT_EQ(Vorn(buffer.bytes), c.vorn);
        EXPECT_EQ(VALL(t.text), c.vall);
    }
}

TEST(Converters, VornTakesAMinusAnywhereBeforeThePointAndVallOnlyAtTheStart) {
    struct Case {
        const char* text;
        std::int32_t vorn, vall;
    };
    const Case cases[] = {
        {"27959", 27959, 27959},
        {"$-2,279.59", -2279, -2279},
        {"07-01766566", -701766566, 701766566},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OwnedText t(c.text);
        EXPECT_EQ(Vorn(c.text), c.vorn);
        EXPECT_EQ(VALL(t.text), c.vall);
    }
}

} // namespace
