/*
 * Checks how extended values become decimal text, from the finished text down to the digit record
 * under it. Tables with stored texts go through Format, which runs NumToText on a fresh stack. The
 * sweeps store no texts: they compare two routes to the same answer, NumToText with
 * NumToTextBySteps and FloatToDigits with the loop in EighteenDigitsBySteps, so a shortcut that
 * changes a digit shows up as a difference. The last test makes the storage request fail and looks
 * at what is left on the stack.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/num_to_text.h"
#include "runtime/pow10.h"
#include "tests/support/bits.h"
#include "tests/support/storage_fixture.h"

using namespace valbench;

namespace {

// Runs one conversion on a stack of its own and expects exactly one text to be pushed. The bytes
// are copied into the returned string before PopRelease, because the stack's text must not be read
// once it has been released.
std::string Format(long double value, std::int32_t n, std::uint32_t options) {
    TempStack s{};
    NumToText(s, value, n, options);
    EXPECT_EQ(s.depth, 1);
    std::string text(TextBytes(TopWord(s)));
    PopRelease(s);
    return text;
}

// Given as the bits of the double sum, one unit above the double nearest 0.3. Its error only shows
// from the 17th digit: 16 digits give .3, 17 give .30000000000000004.
const long double kPointOnePlusPointTwo = WidenedDouble(0x3FD3333333333334); // 0.1 + 0.2
// The highest exponent below 0x7FFF, which infinities and NaNs use, with every significand bit
// set.
const long double kLargestFinite = Ext(0x7FFE, 0xFFFFFFFFFFFFFFFF);
// Exponent 1 with only the integer bit set; anything smaller is a denormal, and the table expects
// denormals to print as 0.
const long double kSmallestNormal = Ext(0x0001, 0x8000000000000000);

// One value with its text under both option settings, so a single row covers the leading blank and
// the change from plain digits to an exponent.
struct FormCase {
    const char* name;
    long double value;
    const char* fifteenKept; // 15 digits, blank kept: what the report uses
    // 7 digits, no blank in front of a value without a minus sign; a negative value starts with
    // its sign under either option.
    const char* sevenDropped;
};

const FormCase kFormCases[] = {
    {"0", 0.0L, " 0", "0"},
    {"-0", -0.0L, " 0", "0"},
    {"27959", 27959.0L, " 27959", "27959"},
    {"-27959", -27959.0L, "-27959", "-27959"},
    {"123", 123.0L, " 123", "123"},
    {"1.5", 1.5L, " 1.5", "1.5"},
    {"-1.5", -1.5L, "-1.5", "-1.5"},
    {"0.5", 0.5L, " .5", ".5"},
    {"0.001", 0.001L, " .001", ".001"},
    {"-0.001", -0.001L, "-.001", "-.001"},
    {"0.00001", 0.00001L, " .00001", ".00001"},
    {"1.5e-14", 1.5e-14L, " .000000000000015", "1.5E-14"},
    {"1e-15", 1e-15L, " .000000000000001", "1E-15"},
    {"1.5e-15", 1.5e-15L, " 1.5E-15", "1.5E-15"},
    {"1e-16", 1e-16L, " 1E-16", "1E-16"},
    {"12345678.9", 12345678.9L, " 12345678.9", "1.234568E+7"},
    {"2e9", 2000000000.0L, " 2000000000", "2E+9"},
    {"2^31", 2147483648.0L, " 2147483648", "2.147484E+9"},
    {"-2^31", -2147483648.0L, "-2147483648", "-2.147484E+9"},
    {"10^15 - 1", 999999999999999.0L, " 999999999999999", "1E+15"},
    {"10^15 - 0.5", 999999999999999.5L, " 1E+15", "1E+15"},
    {"10^15", 1e15L, " 1E+15", "1E+15"},
    {"10^16", 1e16L, " 1E+16", "1E+16"},
    {"10^18", 1e18L, " 1E+18", "1E+18"},
    {"123456789012345678", 123456789012345678.0L, " 1.23456789012346E+17", "1.234568E+17"},
    {"1/3", 1.0L / 3.0L, " .333333333333333", ".3333333"},
    {"2/3", 2.0L / 3.0L, " .666666666666667", ".6666667"},
    {"0.1 + 0.2", kPointOnePlusPointTwo, " .3", ".3"},
    {"pi", 3.14159265358979323846264338327950288L, " 3.14159265358979", "3.141593"},
    {"9.9999999999999999", 9.9999999999999999L, " 10", "10"},
    {"1.0000000000000056", 1.0000000000000056L, " 1", "1"},
    {"1.0000000000000156", 1.0000000000000156L, " 1.00000000000002", "1"},
    {"10^100", 1e100L, " 1E+100", "1E+100"},
    {"10^-100", 1e-100L, " 1E-100", "1E-100"},
    {"10^1000", 1e1000L, " 1E+1000", "1E+1000"},
    {"10^-1000", 1e-1000L, " 1E-1000", "1E-1000"},
    {"10^4000", 1e4000L, " 1E+4000", "1E+4000"},
    {"2^-681 (D estimate one too high)", Ext(0x3D56, 0x8000000000000000), " 9.96719495109757E-206",
     "9.967195E-206"},
    {"largest finite", kLargestFinite, " 1.18973149535723E+4932", "1.189731E+4932"},
    {"smallest normal", kSmallestNormal, " 3.36210314311209E-4932", "3.362103E-4932"},
    {"smallest denormal", Ext(0x0000, 0x0000000000000001), " 0", "0"},
    {"largest denormal, negative", Ext(0x8000, 0x7FFFFFFFFFFFFFFF), " 0", "0"},
    {"+infinity", Ext(0x7FFF, 0x8000000000000000), " 9.99999999999999E+998", "9.999999E+998"},
    {"-infinity", Ext(0xFFFF, 0x8000000000000000), "-9.99999999999999E+998", "-9.999999E+998"},
    {"NaN", Ext(0x7FFF, 0xC000000000000000), " 0", "0"},
    {"NaN, sign set", Ext(0xFFFF, 0xC000000000000000), " 0", "0"},
    {"infinity with low bits", Ext(0xFFFF, 0x8000000000000005), "-9.99999999999999E+998",
     "-9.999999E+998"},
    // Infinity or NaN is told by the top 16 bits of the significand: 8000 is an infinity
    // whatever the low 48 bits hold; any other top (bit 48, or no integer bit) is a NaN.
    {"infinity, all low 48 bits set", Ext(0x7FFF, 0x8000FFFFFFFFFFFF), " 9.99999999999999E+998",
     "9.999999E+998"},
    {"NaN, only bit 48 besides the top", Ext(0xFFFF, 0x8001000000000000), " 0", "0"},
    {"NaN, only bit 62", Ext(0x7FFF, 0x4000000000000000), " 0", "0"},
    {"pseudo-infinity (no integer bit)", Ext(0x7FFF, 0x0000000000000000), " 0", "0"},
    {"unnormal (integer bit clear)", Ext(0x4000, 0x4000000000000000), " 0", "0"},
    {"pseudo-zero, sign set", Ext(0xC000, 0x0000000000000000), " 0", "0"},
};

TEST(NumToText, FifteenDigitsBlankKeptAndSevenDigitsBlankDropped) {
    for (const FormCase& c : kFormCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Format(c.value, 15, kKeepBlank), c.fifteenKept);
        EXPECT_EQ(Format(c.value, 7, 0), c.sevenDropped);
    }
}

struct CountCase {
    const char* name;
    long double value;
    // The digit count asked for; the rows with 0, 19, -1 and INT32_MIN expect the same text as 18.
    std::int32_t n;
    const char* text;
};

const CountCase kCountCases[] = {
    {"27959", 27959.0L, 1, " 3E+4"},
    {"27959", 27959.0L, 2, " 2.8E+4"},
    {"27959", 27959.0L, 4, " 2.796E+4"},
    {"27959", 27959.0L, 5, " 27959"},
    {"15", 15.0L, 1, " 2E+1"},
    {"25", 25.0L, 1, " 2E+1"},
    {"95 (carry past the first digit)", 95.0L, 1, " 1E+2"},
    {"2.5", 2.5L, 1, " 2"},
    {"3.5", 3.5L, 1, " 4"},
    {"0.125", 0.125L, 2, " .12"},
    {"0.375", 0.375L, 2, " .38"},
    {"0.5", 0.5L, 1, " .5"},
    {"0.05", 0.05L, 1, " 5E-2"},
    {"0.05", 0.05L, 2, " .05"},
    {"1.5e-15", 1.5e-15L, 16, " .0000000000000015"},
    {"0.1 + 0.2", kPointOnePlusPointTwo, 16, " .3"},
    {"0.1 + 0.2", kPointOnePlusPointTwo, 17, " .30000000000000004"},
    {"0.1 + 0.2", kPointOnePlusPointTwo, 18, " .300000000000000044"},
    {"0.1 + 0.2", kPointOnePlusPointTwo, 0, " .300000000000000044"},
    {"0.1 + 0.2", kPointOnePlusPointTwo, 19, " .300000000000000044"},
    {"0.1 + 0.2", kPointOnePlusPointTwo, -1, " .300000000000000044"},
    {"0.1 + 0.2", kPointOnePlusPointTwo, INT32_MIN, " .300000000000000044"},
    {"1/3", 1.0L / 3.0L, 18, " .333333333333333333"},
    {"10^17", 1e17L, 17, " 1E+17"},
    {"10^17", 1e17L, 18, " 100000000000000000"},
    {"123456789012345678", 123456789012345678.0L, 17, " 1.2345678901234568E+17"},
    {"123456789012345678", 123456789012345678.0L, 18, " 123456789012345678"},
    {"largest finite", kLargestFinite, 18, " 1.18973149535723176E+4932"},
    // Magnitudes where a first estimate of log10 2 a hair too high (19729/65536) would be one
    // too low and take the divide-by-ten path, rounding twice.
    {"0B04 E905A2946CF3168C", Ext(0x0B04, 0xE905A2946CF3168C), 18, " 2.45672071391015609E-4083"},
    {"70EE 83C6F5A633A3FF4D", Ext(0x70EE, 0x83C6F5A633A3FF4D), 18, " 1.03606246871951418E+3771"},
    {"5982 D2B6A1D977394042", Ext(0x5982, 0xD2B6A1D977394042), 18, " 1.75139409573678826E+1966"},
};

TEST(NumToText, EachDigitCountRoundsToThatManyDigits) {
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.n) + " digits");
        EXPECT_EQ(Format(c.value, c.n, kKeepBlank), c.text);
    }
}

TEST(NumToText, ReportsWholeNumbersBelow10To15AsPlainDigits) {
    // The report's kind of value: every whole number of at most 15 digits, with its sign.
    for (long double v = 1; v < 1e15L; v = v * 7 + 3) {
        std::string expected = std::to_string(static_cast<long long>(v));
        EXPECT_EQ(Format(v, 15, kKeepBlank), " " + expected);
        EXPECT_EQ(Format(-v, 15, kKeepBlank), "-" + expected);
    }
}

// The counterpart of Format that enters at NumToTextBySteps, so whole numbers take the steps here
// as well and can be compared with their straight path.
std::string FormatBySteps(long double value, std::int32_t n, std::uint32_t options) {
    TempStack s{};
    NumToTextBySteps(s, value, n, options);
    std::string text(TextBytes(TopWord(s)));
    PopRelease(s);
    return text;
}

TEST(NumToText, WholeNumbersWriteTheSameStraightAsByTheSteps) {
    // Whole numbers of at most N digits are written from their integer; everything else by the
    // steps. Where the two meet (N digits and N + 1, 10^17 and 10^18, 2^53, 2^63, fractions
    // just off a whole number) the texts must be equal.
    std::vector<long double> values = {1,
                                       9,
                                       10,
                                       27959,
                                       27950,
                                       0x1p53L,
                                       0x1p53L + 1,
                                       0x1p60L,
                                       0x1p63L,
                                       1e17L - 1,
                                       1e17L,
                                       1e18L - 1,
                                       1e18L,
                                       12345.5L,
                                       0.5L,
                                       1 + 0x1p-63L,
                                       x87::FromBits(0x4000, 0x4000000000000000)}; // unnormal
    // Each power of ten with its two neighbours puts values on both sides of a change in length:
    // 10^17 - 1 has 17 digits, 10^17 has 18. The first round also adds 0, and the sign loop below
    // turns that into -0 as well.
    for (long double p = 1; p <= 1e18L; p *= 10) {
        for (long double d : {-1.0L, 0.0L, 1.0L}) values.push_back(p + d);
    }
    for (long double v = 1; v < 1e18L; v = v * 3 + 1) values.push_back(v);
    for (const long double v : values) {
        for (const long double signed_ : {v, -v}) {
            for (std::int32_t n : {1, 5, 9, 14, 15, 16, 17, 18}) {
                SCOPED_TRACE(PatternText(x87::ToBits(signed_)) + " with " + std::to_string(n));
                EXPECT_EQ(Format(signed_, n, kKeepBlank), FormatBySteps(signed_, n, kKeepBlank));
                EXPECT_EQ(Format(signed_, n, 0), FormatBySteps(signed_, n, 0));
            }
        }
    }
}

// Steps 4 to 9 of the recipe written out literally, with FRNDINT and the x87 division, for
// comparing against the shortcuts FloatToDigits takes (FISTP below 2^63, the integer division
// by ten).
std::string EighteenDigitsBySteps(long double x, std::int32_t& d) {
    // Without the sign bit and the bias this is the binary exponent: for 27959 it is 14, as 2^14
    // <= 27959 < 2^15.
    const std::int32_t e2 = (x87::ToBits(x).signExponent & 0x7FFF) - 16383;
    // 19728/65536 lies just below log10 2, so this estimates the decimal exponent of the first
    // digit: 14 * 19728 >> 16 is 4 for 27959. It can miss by one either way, and the loop corrects
    // it.
    d = (e2 * 19728) >> 16;
    // The loop ends only for a positive finite x. Zero or a negative value would never reach
    // 10^17, so callers must pass neither.
    for (;;) {
        // Scaling by 10^(17 - d) brings 18 digits before the point: 27959 with d = 4 becomes
        // 279590000000000000.
        long double y = x87::RoundToIntegral(ScaleByPow10(x, 17 - d));
        // The estimate was one too low. For 15 the binary exponent 3 gives d = 0 and y = 1.5E+18,
        // 19 digits; dividing by ten leaves 18 and d becomes 1.
        if (y >= 1e18L) {
            y = y / 10.0L;
            ++d;
        }
        // The division above can leave a fraction, so this rounds a second time; without the
        // division y is already whole.
        const std::int64_t i = x87::RoundToInt64(y);
        if (static_cast<long double>(i) >= 1e17L) return std::to_string(i);
        // Fewer than 18 digits means the estimate was one too high, so x is scaled again from the
        // start. For 2^-681 the estimate is -205, y is about 9.97E+16, and the next pass uses
        // -206.
        --d;
    }
}

TEST(FloatToDigits, TheShortcutsGiveTheDigitsOfTheSteps) {
    // A fixed nonzero start makes every run test the same values; the shifts and exclusive ors
    // below would keep a zero state at zero for ever.
    std::uint64_t state = 0x2545F4914F6CDD1D;
    for (int k = 0; k < 200000; ++k) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Exponents around 1 and the whole range; every significand.
        const auto exponent = static_cast<std::uint16_t>(
            k % 2 ? 16383 - 70 + static_cast<int>(state % 140) : 1 + state % 32765);
        // Setting the top bit makes each significand a normal one. The exponent has no sign bit
        // and stays below 0x7FFF, so x is positive and finite, as EighteenDigitsBySteps needs.
        const long double x = x87::FromBits(exponent, state | 0x8000000000000000);
        std::int32_t d;
        const std::string digits = EighteenDigitsBySteps(x, d);
        const DigitRecord r = FloatToDigits(x, 18);
        ASSERT_EQ(std::string(r.digits, 18), digits) << PatternText(x87::ToBits(x));
        // The record's exponent counts from the point before the first digit, while d counts from
        // after it: 27959 has d = 4 and exponent 5.
        ASSERT_EQ(r.exponent, d + 1) << PatternText(x87::ToBits(x));
    }
}

// FloatToDigits stops after two passes, all that x87 arithmetic can need: no record changes
// for it. Every exponent, at the ends of its binade (where the estimate from the exponent alone
// is one too high or one too low), and every power of ten with the values two units either side
// (where the scaled value lies nearest a change of its digit count), against the steps with no
// bound.
TEST(FloatToDigits, TwoPassesGiveEveryRecord) {
    std::vector<long double> values;
    for (std::uint16_t f = 1; f < 0x7FFF; ++f) {
        for (const std::uint64_t m : {0x8000000000000000, 0x8000000000000001, 0xFFFFFFFFFFFFFFFF})
            values.push_back(x87::FromBits(f, m));
    }
    // These are the powers of ten that are normal extended values: 10^-4932 lies below the
    // smallest normal, and 10^4933 above the largest finite value.
    for (std::int32_t e = -4931; e <= 4932; ++e) {
        const x87::Bits p = x87::ToBits(ScaleByPow10(1.0L, e));
        for (const std::int64_t k : {-2, -1, 0, 1, 2}) {
            // A negative k becomes a large unsigned number, and the wrapping addition then
            // subtracts.
            const std::uint64_t m = p.significand + static_cast<std::uint64_t>(k);
            // A step that leaves the binade clears the top bit and is dropped, as that pattern
            // would not be the neighbouring value. For 10^0, 0x8000000000000000 - 1 is such a
            // case.
            if ((m & 0x8000000000000000) != 0) values.push_back(x87::FromBits(p.signExponent, m));
        }
    }
    for (const long double x : values) {
        std::int32_t d;
        const std::string digits = EighteenDigitsBySteps(x, d);
        const DigitRecord r = FloatToDigits(x, 18);
        ASSERT_EQ(std::string(r.digits, 18), digits) << PatternText(x87::ToBits(x));
        ASSERT_EQ(r.exponent, d + 1) << PatternText(x87::ToBits(x));
    }
}

TEST(FloatToDigits, GivesTheRecordOfTheNearestDigits) {
    DigitRecord r = FloatToDigits(27959.0L, 5);
    EXPECT_FALSE(r.negative);
    EXPECT_EQ(std::string(r.digits, 5), "27959");
    EXPECT_EQ(r.exponent, 5);

    // An infinity gives nines for every digit and exponent 999, which the text shows as E+998
    // because its point follows the first digit.
    r = FloatToDigits(-Ext(0x7FFF, 0x8000000000000000), 3);
    EXPECT_TRUE(r.negative);
    EXPECT_EQ(std::string(r.digits, 3), "999");
    EXPECT_EQ(r.exponent, 999);

    r = FloatToDigits(kSmallestNormal, 18);
    EXPECT_EQ(std::string(r.digits, 18), "336210314311209351");
    EXPECT_EQ(r.exponent, -4931);
}

using NumToTextStorage = StorageTest;

// A failed request must still push one word, so that the caller's stack depth is the same as after
// a success. The empty text is the word 0, and the failure is told only by the stack's error
// field.
TEST_F(NumToTextStorage, FailedAllocationPushesTheEmptyTextAndRecordsError7) {
    TempStack s{};
    platform::ArmTextStorageFailure(1);
    NumToText(s, 27959.0L, 15, kKeepBlank);
    // Stops the test here if nothing was pushed, since TopWord and PopRelease below need a word on
    // the stack.
    ASSERT_EQ(s.depth, 1);
    EXPECT_EQ(TopWord(s), 0u);
    EXPECT_EQ(s.error, kOutOfMemoryError);
    PopRelease(s);
}

} // namespace
