// The engine against the run-time's VAL: a table of the texts where the two could part (ties of
// the 64-bit rounding, 18 and 19 digits, the largest exact powers and the first inexact ones,
// leading zeros, the whole-number path, every exponent form, signs, zeros, blanks), with VAL's
// bits written out, on each path this processor has; the bounded reads at a page's edge; and
// the choice of path.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "library/engine/engine.h"
#include "library/engine/float_digits.h"
#include "library/engine/number_text.h"
#include "runtime/num_to_text.h"
#include "runtime/val.h"
#include "runtime/x87.h"
#include "tests/support/bits.h"
#include "valbench/valbench.h"

using namespace valbench;

namespace {

enum Reader {
    kEngine,
    kVal
}; // who reads the text: the engine, or VAL because the engine leaves it

struct Case {
    const char* text;
    std::uint16_t signExponent;
    std::uint64_t significand;
    Reader reader;
};

// The bits are VAL's. Ties: M x 10^k = t x 2^e with t odd of 65 bits (t = 2^64 + 9 for the
// first, 2^64 + 259 for the fourth) rounds to the even significand; the second and third are
// its neighbours below and above.
constexpr Case kCases[] = {
    {"147573952589676413E3", 0x4042, 0x8000000000000004, kEngine},
    {"147573952589676412E3", 0x4041, 0xFFFFFFFFFFFFFF8C, kEngine},
    {"147573952589676414E3", 0x4042, 0x8000000000000043, kEngine},
    {"147573952589676415E3", 0x4042, 0x8000000000000082, kEngine},
    {"0.1", 0x3FFB, 0xCCCCCCCCCCCCCCCD, kEngine},
    {"0.3", 0x3FFD, 0x999999999999999A, kEngine},
    {"1E-27", 0x3FA5, 0x9E74D1B791E07E48, kEngine},
    {"9.999999999999999999E-10", 0x3FE1, 0x89705F4136B4A58D, kEngine},
    {"2.5E-1", 0x3FFD, 0x8000000000000000, kEngine},
    {"123456789012345678", 0x4037, 0xDB4DA5D31879A700, kEngine},
    {"1234567890123456789", 0x403B, 0x891087A3EF4C0860, kEngine},
    {"999999999999999999", 0x403A, 0xDE0B6B3A763FFFF0, kEngine},
    {"9999999999999999999", 0x403E, 0x8AC7230489E7FFF6, kEngine},
    {"99999999999999999999E-1", 0x403E, 0x8AC7230489E7FFF6, kEngine},
    {"1E27", 0x4058, 0xCECB8F27F4200F3A, kEngine},
    {"1E28", 0x405C, 0x813F3978F8940984, kVal},
    {"1E-28", 0x3FA1, 0xFD87B5F28300CA0E, kVal},
    {"123456789012345678E9", 0x4055, 0xCC3DFBE2B1E54FEE, kEngine},
    {"999999999999999999E27", 0x4094, 0xB35DBF821AE4F37F, kEngine},
    {"999999999999999999E-27", 0x3FE1, 0x89705F4136B4A58D, kEngine},
    {"1.23456789012345678E-9", 0x3FE1, 0xA9AD7EFAD7436E27, kEngine},
    {"000000000000000000001.5", 0x3FFF, 0xC000000000000000, kEngine},
    {"0.000000000000000000000000001", 0x3FA5, 0x9E74D1B791E07E48, kEngine},
    {"0.0000000000000000000000000001", 0x3FA1, 0xFD87B5F28300CA0E, kVal},
    {"1234", 0x4009, 0x9A40000000000000, kEngine},
    {"12345678", 0x4016, 0xBC614E0000000000, kEngine},
    {"123456789", 0x4019, 0xEB79A2A000000000, kEngine},
    {"0001", 0x3FFF, 0x8000000000000000, kEngine},
    {"-5678", 0xC00B, 0xB170000000000000, kEngine},
    {"1E5", 0x400F, 0xC350000000000000, kEngine},
    {"1e5", 0x400F, 0xC350000000000000, kEngine},
    {"1D5", 0x400F, 0xC350000000000000, kEngine},
    {"1d5", 0x400F, 0xC350000000000000, kEngine},
    {"1E+5", 0x400F, 0xC350000000000000, kEngine},
    {"1E-5", 0x3FEE, 0xA7C5AC471B478423, kEngine},
    {"1E", 0x3FFF, 0x8000000000000000, kEngine},
    {"1E+", 0x3FFF, 0x8000000000000000, kEngine},
    {"1E-x", 0x3FFF, 0x8000000000000000, kEngine},
    {"1E00005", 0x400F, 0xC350000000000000, kEngine},
    {"1.5E3x", 0x4009, 0xBB80000000000000, kEngine},
    {"1E0027", 0x4058, 0xCECB8F27F4200F3A, kEngine},
    {"1E-0027", 0x3FA5, 0x9E74D1B791E07E48, kEngine},
    {"-0", 0x8000, 0x0000000000000000, kEngine},
    {"+0", 0x0000, 0x0000000000000000, kEngine},
    {"-", 0x8000, 0x0000000000000000, kEngine},
    {"", 0x0000, 0x0000000000000000, kEngine},
    {".", 0x0000, 0x0000000000000000, kEngine},
    {"-.E2", 0x8000, 0x0000000000000000, kEngine},
    {"-0.0E5", 0x8000, 0x0000000000000000, kEngine},
    {"0.000", 0x0000, 0x0000000000000000, kEngine},
    {" \t\n1.5", 0x3FFF, 0xC000000000000000, kEngine},
    {"\r1.5", 0x0000, 0x0000000000000000, kEngine},
    {"&HFF", 0x4006, 0xFF00000000000000, kVal},
    {"-&HFF", 0x8000, 0x0000000000000000, kEngine},
    {"1.2.3", 0x3FFF, 0x999999999999999A, kEngine},
    {"5.E2", 0x4007, 0xFA00000000000000, kEngine},
    {"007.5", 0x4001, 0xF000000000000000, kEngine},
    {"1,000", 0x3FFF, 0x8000000000000000, kEngine},
    {"27959", 0x400D, 0xDA6E000000000000, kEngine},
    {"-123.456E-7", 0xBFEE, 0xCF1FF2C07AA4A3F3, kEngine},
    {"1.7976931348623157E308", 0x43FE, 0xFFFFFFFFFFFFF7AB, kVal},
    {"3.141592653589793238462643383279", 0x4000, 0xC90FDAA22168C20E, kEngine},
    {"12345678901234567890123E-5", 0x4037, 0xDB4DA5D31879A700, kEngine},
    // The quotients nearest to a midpoint that a text can give: M / 5^27 within 1.5 / 5^27 of
    // a half unit below it, with the point in the digits too.
    {"653853956979939862E-27", 0x3FE0, 0xB3BAE1BF7F70920F, kEngine},
    {"326926978489969931E-27", 0x3FDF, 0xB3BAE1BF7F70920F, kEngine},
    {"653853956.979939862E-18", 0x3FE0, 0xB3BAE1BF7F70920F, kEngine},
    // The short readings' edges: 1 to 3 bytes (a byte loop), 4 to 7 (one word), 8 to 15 (two),
    // 16 and more (word by word); the point and the exponent on each side of a word's end.
    {"-.5", 0xBFFE, 0x8000000000000000, kEngine},
    {"+.5", 0x3FFE, 0x8000000000000000, kEngine},
    {"5.", 0x4001, 0xA000000000000000, kEngine},
    {"1..", 0x3FFF, 0x8000000000000000, kEngine},
    {".5E1", 0x4001, 0xA000000000000000, kEngine},
    {"-1.5", 0xBFFF, 0xC000000000000000, kEngine},
    {"1234567.8", 0x4013, 0x96B43E6666666666, kEngine},
    {"12345678.9", 0x4016, 0xBC614EE666666666, kEngine},
    {"1234567E-12", 0x3FEB, 0xA5B3662C94FB0A43, kEngine},
    {"123456.78E+10", 0x4031, 0x8C5AA6E571C00000, kEngine},
    {"12345678E-0027", 0x3FBC, 0xE934091BBB2A227F, kEngine},
    {"-12345678901234", 0xC02A, 0xB3A73CE2FF200000, kEngine},
    {"123456789.12345", 0x4019, 0xEB79A2A3F34D6A16, kEngine},
    {"0.00000000000001", 0x3FD0, 0xB424DC35095CD80F, kEngine},
    {"1234567890.12345", 0x401D, 0x932C05A43F34D6A1, kEngine},
    {"1E12345", 0x407E, 0x8000000000000000, kVal},
    // The column readers' edges (16 bytes at most, read side by side): ties and a tie's
    // neighbour of 16 bytes and fewer, 16 bytes of each shape, the power's ends, an exponent of
    // five digits, and 17 bytes, which they leave to the portable reading.
    {"6488881788422E10", 0x404A, 0xDBDA13EE601AB5F6, kEngine},
    {"148074912403E12", 0x404B, 0xFAD941B64026D342, kEngine},
    {"3E27", 0x405A, 0x9B18AB5DF7180B6C, kEngine},
    {"109182E21", 0x4055, 0xB4A06028DD97B3A6, kEngine},
    {"1234567890123456", 0x4031, 0x8C5AA79157580000, kEngine},
    {"-123456789012345", 0xC02D, 0xE0910C1BBEF20000, kEngine},
    {"12345678.9012E-3", 0x400C, 0xC0E6B731E04CDC52, kEngine},
    {"1.23456789012E+3", 0x4009, 0x9A522C27E6A3E375, kEngine},
    {"123456789012E-27", 0x3FCA, 0x8E56033D7E3FAD20, kEngine},
    {"12345678901234E9", 0x4048, 0xA750AD939D93DA3D, kEngine},
    {"123456789012.5E1", 0x4027, 0x8FB8FD8266800000, kEngine},
    {"1234567890123.5E", 0x4027, 0x8FB8FD8265C00000, kEngine},
    {"1.5E-0005", 0x3FEE, 0xFBA8826AA8EB4635, kEngine},
    {"12345678901234567", 0x4034, 0xAF715175AD2E1C00, kEngine},
    // The AVX-512 reading of one text rounds M x 10^(16 - digits) by the power 10^(k - 16 +
    // digits), which must be in the table: its last power (1 and 2 digits) and the one past it,
    // which that reading leaves to the longer one.
    {"1E-12", 0x3FD7, 0x8CBCCC096F5088CC, kEngine},
    {"-9.5E-12", 0xBFDA, 0xA720324B342FA272, kEngine},
    {"1E-13", 0x3FD3, 0xE12E13424BB40E13, kEngine},
    {"7.5E-13", 0x3FD6, 0xD31B320E26F8CD32, kEngine},
};

std::vector<engine::Path> Paths() {
    std::vector<engine::Path> paths{engine::Path::kPortable};
    if (engine::Avx512PathAvailable()) paths.push_back(engine::Path::kAvx512);
    return paths;
}

const char* PathName(engine::Path path) {
    return path == engine::Path::kPortable ? "portable" : "avx512";
}

std::vector<engine::ColumnPath> ColumnPaths() {
    std::vector<engine::ColumnPath> paths;
    for (const engine::ColumnPath path :
         {engine::ColumnPath::kPortable, engine::ColumnPath::kSsse3, engine::ColumnPath::kAvx512}) {
        if (engine::ColumnPathAvailable(path)) paths.push_back(path);
    }
    return paths;
}

const char* ColumnPathName(engine::ColumnPath path) {
    return path == engine::ColumnPath::kPortable ? "portable"
           : path == engine::ColumnPath::kSsse3  ? "ssse3"
                                                 : "avx512";
}

// Puts the engine back on the paths the library chose, whatever a test did.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        chosen_ = engine::PathInUse();
        column_ = engine::ColumnPathInUse();
    }
    void TearDown() override {
        engine::UsePath(chosen_);
        engine::UseColumnPath(column_);
    }

  private:
    engine::Path chosen_ = engine::Path::kPortable;
    engine::ColumnPath column_ = engine::ColumnPath::kPortable;
};

TEST_F(EngineTest, EdgeTextsGiveValsBitsOnEveryPath) {
    x87::LoadStandingControlWord();
    for (const engine::Path path : Paths()) {
        ASSERT_TRUE(engine::UsePath(path));
        for (const Case& c : kCases) {
            const std::string text(c.text);
            SCOPED_TRACE(std::string(PathName(path)) + " \"" + text + "\"");
            const x87::Bits val = x87::ToBits(ValOfBytes(text.data(), text.size()));
            EXPECT_EQ(val.signExponent, c.signExponent) << "VAL itself";
            EXPECT_EQ(val.significand, c.significand) << "VAL itself";
            engine::Extended bits;
            const bool taken = engine::ReadDecimal(text.data(), text.size(), bits);
            EXPECT_EQ(taken, c.reader == kEngine);
            if (taken) {
                EXPECT_EQ(bits.signExponent, c.signExponent);
                EXPECT_EQ(bits.significand, c.significand);
            }
            const valbench::extended_bits api = valbench::to_bits(valbench::val(text));
            EXPECT_EQ(api.sign_exponent, c.signExponent) << "valbench::val";
            EXPECT_EQ(api.significand, c.significand) << "valbench::val";
        }
    }
}

TEST_F(EngineTest, ValManyGivesTheTablesBitsWhereverTheEngineLeavesATextToVal) {
    std::vector<std::string_view> texts;
    for (const Case& c : kCases) texts.emplace_back(c.text);
    // The first text VAL reads at the start, in the middle, and none at all.
    for (std::size_t first : {std::size_t{0}, texts.size() / 2, texts.size()}) {
        std::vector<std::string_view> column;
        std::vector<const Case*> expected;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (first == texts.size() && kCases[i].reader == kVal) continue;
            column.push_back(texts[(i + first) % texts.size()]);
            expected.push_back(&kCases[(i + first) % texts.size()]);
        }
        std::vector<long double> values(column.size());
        valbench::val_many(column.data(), column.size(), values.data());
        for (std::size_t i = 0; i < column.size(); ++i) {
            const valbench::extended_bits bits = valbench::to_bits(values[i]);
            EXPECT_EQ(bits.sign_exponent, expected[i]->signExponent) << expected[i]->text;
            EXPECT_EQ(bits.significand, expected[i]->significand) << expected[i]->text;
        }
    }
}

// Each text copied to the end of a buffer of exactly its length, and read from every place in
// it: whatever the engine takes, VAL gives the same for that tail of the text (the sanitized
// build checks that no byte outside the buffer is read).
TEST_F(EngineTest, EveryTailOfTheEdgeTextsGivesValsBits) {
    x87::LoadStandingControlWord();
    for (const engine::Path path : Paths()) {
        ASSERT_TRUE(engine::UsePath(path));
        for (const Case& c : kCases) {
            const std::string whole(c.text);
            for (std::size_t from = 0; from <= whole.size(); ++from) {
                const std::vector<char> tail(whole.begin() + static_cast<std::ptrdiff_t>(from),
                                             whole.end());
                engine::Extended bits;
                if (!engine::ReadDecimal(tail.data(), tail.size(), bits)) continue;
                const x87::Bits val = x87::ToBits(ValOfBytes(tail.data(), tail.size()));
                EXPECT_EQ(bits.signExponent, val.signExponent) << PathName(path) << " " << c.text;
                EXPECT_EQ(bits.significand, val.significand) << PathName(path) << " " << c.text;
            }
        }
    }
}

// Each tail of each text, in each place of the column readers' groups of texts and in a
// column's tail, between texts of other shapes, on every column path.
TEST_F(EngineTest, EveryColumnPathGivesValsBitsInEveryPlaceOfAColumn) {
    x87::LoadStandingControlWord();
    for (const engine::ColumnPath path : ColumnPaths()) {
        ASSERT_TRUE(engine::UseColumnPath(path));
        for (const Case& c : kCases) {
            const std::string whole(c.text);
            for (std::size_t from = 0; from <= whole.size(); ++from) {
                // Its own bytes, so that a read past them is one past an allocation.
                const std::vector<char> tail(whole.begin() + static_cast<std::ptrdiff_t>(from),
                                             whole.end());
                for (std::size_t before = 0; before <= 5; ++before) {
                    std::vector<std::string_view> column(before, "7.5");
                    column.emplace_back(tail.data(), tail.size());
                    column.insert(column.end(), 8 - before, "-2E3");
                    for (std::size_t size = before + 1; size <= column.size(); size += 3) {
                        std::vector<long double> values(size);
                        valbench::val_many(column.data(), size, values.data());
                        for (std::size_t i = 0; i < size; ++i) {
                            const x87::Bits val =
                                x87::ToBits(ValOfBytes(column[i].data(), column[i].size()));
                            const valbench::extended_bits bits = valbench::to_bits(values[i]);
                            EXPECT_EQ(bits.sign_exponent, val.signExponent)
                                << ColumnPathName(path) << " \"" << column[i] << "\"";
                            EXPECT_EQ(bits.significand, val.significand)
                                << ColumnPathName(path) << " \"" << column[i] << "\"";
                        }
                    }
                }
            }
        }
    }
}

TEST_F(EngineTest, ColumnsReadOnTheWidestPathTheProcessorHasAndThePortableOneOnRequest) {
    EXPECT_TRUE(engine::ColumnPathAvailable(engine::ColumnPath::kPortable));
    EXPECT_EQ(engine::ColumnPathInUse(), ColumnPaths().back());
    if (engine::ColumnPathAvailable(engine::ColumnPath::kAvx512)) {
        EXPECT_TRUE(engine::ColumnPathAvailable(engine::ColumnPath::kSsse3));
    }
    if (sizeof(void*) == 4) {
        EXPECT_FALSE(engine::ColumnPathAvailable(engine::ColumnPath::kSsse3));
    }
    EXPECT_TRUE(engine::UseColumnPath(engine::ColumnPath::kPortable));
    EXPECT_EQ(engine::ColumnPathInUse(), engine::ColumnPath::kPortable);
    EXPECT_EQ(engine::UseColumnPath(engine::ColumnPath::kAvx512),
              engine::ColumnPathAvailable(engine::ColumnPath::kAvx512));
}

#if defined(__x86_64__)
// The paths offered are those whose instructions the processor and the system have, as the
// compiler's run-time support finds them apart from the library's own reading of CPUID and
// XCR0: a path offered where an instruction is missing would fault on the first text.
TEST(EnginePaths, EachPathIsOfferedExactlyWhereTheProcessorAndSystemHaveItsInstructions) {
    __builtin_cpu_init();
    const bool lanes = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    const bool masked = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vl");
    EXPECT_EQ(engine::ColumnPathAvailable(engine::ColumnPath::kSsse3), lanes);
    EXPECT_EQ(engine::ColumnPathAvailable(engine::ColumnPath::kAvx512), lanes && masked);
    EXPECT_EQ(engine::Avx512PathAvailable(),
              masked && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt") &&
                  __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                  __builtin_cpu_supports("lzcnt"));
}
#endif

// One text is read on the AVX-512 path where the processor and system have it (the 32-bit
// build never), and on the portable one on request.
TEST_F(EngineTest, TheAvx512PathIsTheDefaultWhereTheProcessorHasItAndThePortableOneOnRequest) {
    EXPECT_EQ(engine::PathInUse(),
              engine::Avx512PathAvailable() ? engine::Path::kAvx512 : engine::Path::kPortable);
    EXPECT_TRUE(engine::UsePath(engine::Path::kPortable));
    EXPECT_EQ(engine::PathInUse(), engine::Path::kPortable);
    EXPECT_EQ(engine::UsePath(engine::Path::kAvx512), engine::Avx512PathAvailable());
    if (sizeof(void*) == 4) {
        EXPECT_FALSE(engine::Avx512PathAvailable());
    }
}

// What the engine reads raises no x87 flag and needs no setting: a caller whose flags are clear
// finds them clear, under any control word, and the bits do not depend on it.
TEST_F(EngineTest, TheEngineRaisesNoFlagUnderAnyControlWord) {
    for (const engine::Path path : Paths()) {
        ASSERT_TRUE(engine::UsePath(path));
        // Round toward zero, 24-bit precision, every exception unmasked.
        for (const std::uint16_t control : {std::uint16_t{0x037F}, std::uint16_t{0x0C40}}) {
            for (const Case& c : kCases) {
                if (c.reader != kEngine) continue;
                const std::string text(c.text);
                x87::LoadControlWord(control);
                x87::ClearExceptionFlags();
                engine::Extended bits;
                ASSERT_TRUE(engine::ReadDecimal(text.data(), text.size(), bits));
                const std::uint16_t flags = x87::ReadStatusWord() & x87::kExceptionFlags;
                const std::uint16_t after = x87::ControlWordInForce();
                x87::LoadStandingControlWord();
                EXPECT_EQ(flags, 0) << PathName(path) << " " << text;
                EXPECT_EQ(after, control & x87::kControlWordBits) << text;
                EXPECT_EQ(bits.signExponent, c.signExponent) << text;
                EXPECT_EQ(bits.significand, c.significand) << text;
            }
        }
    }
}

// valbench::val on each text against VAL: the same bits under the run-time's word and under a
// caller's of 24-bit precision, rounding toward zero and every exception unmasked, no flag
// raised and the word as it was. The count of texts that failed (the first few reported).
int WrongReadings(const std::vector<std::string>& texts) {
    constexpr std::uint16_t kCallerWord = 0x0C40;
    int wrong = 0;
    for (const std::string& text : texts) {
        x87::LoadStandingControlWord();
        const x87::Bits expected = x87::ToBits(ValOfBytes(text.data(), text.size()));
        for (const std::uint16_t control : {x87::kStandingControlWord, kCallerWord}) {
            x87::LoadControlWord(control);
            x87::ClearExceptionFlags();
            const long double value = valbench::val(text);
            const std::uint16_t flags = x87::ReadStatusWord() & x87::kExceptionFlags;
            const std::uint16_t after = x87::ControlWordInForce();
            x87::LoadStandingControlWord();
            const x87::Bits got = x87::ToBits(value);
            const bool same = got.signExponent == expected.signExponent &&
                              got.significand == expected.significand && flags == 0 &&
                              after == (control & x87::kControlWordBits);
            if (!same && ++wrong <= 10) {
                ADD_FAILURE() << "\"" << text << "\" (" << text.size() << " bytes) under "
                              << std::hex << control << ": " << PatternText(got) << " flags "
                              << flags << ", VAL " << PatternText(expected);
            }
        }
    }
    x87::LoadStandingControlWord();
    return wrong;
}

// Every text of 1 to 3 bytes over an alphabet with each kind of byte VAL tells apart (every
// digit, the point, both signs, the exponent letters, the blanks, "&", a zero byte and others),
// among them every M / 10 and M / 100 with M < 100 (".25", "9.9").
TEST(ShortTexts, EveryTextOfOneToThreeBytesGivesValsBitsUnderAnyControlWord) {
    const std::string alphabet = std::string("0123456789.+-eEdDx,& \t\n\r") + '\0' + '\x80';
    std::vector<std::string> texts;
    for (const char a : alphabet) {
        texts.emplace_back(1, a);
        for (const char b : alphabet) {
            texts.push_back(std::string{a, b});
            for (const char c : alphabet) texts.push_back(std::string{a, b, c});
        }
    }
    EXPECT_EQ(WrongReadings(texts), 0) << "of " << texts.size() << " texts";
}

// Whole numbers of 4 to 8 digits, and the same with one byte that is no digit at each place:
// the bytes just outside "0" to "9", a zero byte, high bytes that carry or borrow, and the bytes
// that make another number of them (a point, a sign, an exponent letter, a blank).
TEST(ShortTexts, WholeNumbersOfFourToEightBytesGiveValsBitsUnderAnyControlWord) {
    const std::string others = std::string("/:.-+eE &") + '\0' + "\x80\xBA\xC0\xFF";
    std::vector<std::string> texts;
    for (const char* digits : {"12345678", "99999999", "00000000", "10000009", "27959000"}) {
        for (std::size_t count = 4; count <= 8; ++count) {
            const std::string whole(digits, count);
            texts.push_back(whole);
            for (std::size_t at = 0; at < count; ++at) {
                for (const char other : others) {
                    std::string text = whole;
                    text[at] = other;
                    texts.push_back(text);
                }
            }
        }
    }
    EXPECT_EQ(WrongReadings(texts), 0) << "of " << texts.size() << " texts";
}

// M x 10^-j as a product with 5^-j to 128 bits, and by exact division where the product cannot
// say: within 4 units of 2^-64 below a half unit, which only j = 27 with M of 19 or 20 digits
// reaches (the scans give M < 10^18). The bits are the exact quotient rounded once.
TEST(NearestExtended, TheProductDeclinesOnlyWhereItCannotTellAndTheDivisionDecides) {
    struct Quotient {
        std::uint64_t m;
        int k;
        std::uint16_t signExponent;
        std::uint64_t significand;
        bool byProduct;
    };
    constexpr Quotient kQuotients[] = {
        // 2 (M 2^s mod 5^27) = 5^27 - 1: the product's rest 0x7FFF...FC, below half, and the
        // quotient below it too.
        {3355332141614529191u, -27, 0x3FE2, 0xE693A0952A7ADB5A, false},
        {6710664283229058382u, -27, 0x3FE3, 0xE693A0952A7ADB5A, false},
        {13421328566458116764u, -27, 0x3FE4, 0xE693A0952A7ADB5A, false},
        // 5^27 + 1 and + 3: just above half, and the product sees it.
        {8930413224313367611u, -27, 0x3FE4, 0x996C5F6AD58524A6, true},
        {11890078479092446583u, -27, 0x3FE4, 0xCC451E40808F6DF1, true},
        // 5^27 - 3: just below the window.
        {653853956979939862u, -27, 0x3FE0, 0xB3BAE1BF7F70920F, true},
        {1, -1, 0x3FFB, 0xCCCCCCCCCCCCCCCD, true},
        {5, -1, 0x3FFE, 0x8000000000000000, true}, // exact: the product is short, then rounds up
        {999999999999999999u, -27, 0x3FE1, 0x89705F4136B4A58D, true},
        {1, -27, 0x3FA5, 0x9E74D1B791E07E48, true},
    };
    for (const Quotient& q : kQuotients) {
        SCOPED_TRACE(std::to_string(q.m) + "E" + std::to_string(q.k));
        engine::Extended product;
        EXPECT_EQ(engine::NearestByProduct(q.m, q.k, false, product), q.byProduct);
        if (q.byProduct) {
            EXPECT_EQ(product.signExponent, q.signExponent);
            EXPECT_EQ(product.significand, q.significand);
        }
        for (const engine::Extended bits :
             {engine::DivideByPower5(q.m, q.k, true), engine::NearestExtended(q.m, q.k, true)}) {
            EXPECT_EQ(bits.signExponent, q.signExponent | 0x8000);
            EXPECT_EQ(bits.significand, q.significand);
        }
    }
}

// num_to_text's digits in integer arithmetic: FloatToDigits's record at every digit count, for
// values whose scaling power is exact, among them ties of the digit rounding and values whose
// 18 digits round up past a power of ten; and the values beyond those powers left to it.
TEST(EngineDigits, ExactDigitsAreFloatToDigitsRecordsAndRaiseNoFlag) {
    x87::LoadStandingControlWord();
    const long double third = 1.0L / 3.0L, twoThirds = 2.0L / 3.0L;
    const long double sum = static_cast<long double>(0.1 + 0.2);
    struct Value {
        long double value;
        bool taken;
    };
    const Value values[] = {
        {1.5L, true},
        {-1.5L, true},
        {0.5L, true},
        {0.001L, true},
        {12345678.9L, true},
        {third, true},
        {twoThirds, true},
        {sum, true},
        {3.14159265358979323846L, true},
        {9.9999999999999999L, true},
        {1.0000000000000056L, true},
        {999999999999999.5L, true},
        {123456789012345678.0L, true},
        {0.1L, true},
        {1e-9L, true},
        {1e-10L, false},
        {1e44L, true},
        {1.5e-14L, false},
        {1e100L, false},
        {0.0L, false},
        {-0.0L, false},
    };
    std::vector<Value> all(std::begin(values), std::end(values));
    // And 4,000 of random bits from 2^-33 to 2^141, where the rounding of y to an integer meets
    // its ties (a few in a thousand of these records).
    std::uint64_t state = 1;
    for (int i = 0; i < 4000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const auto exponent = static_cast<std::uint16_t>(16383 - 33 + i % 175);
        all.push_back({x87::FromBits(exponent, state | (std::uint64_t{1} << 63)), true});
    }
    for (const Value& v : all) {
        for (std::int32_t n = 1; n <= kMaxDigits; ++n) {
            SCOPED_TRACE(::testing::Message() << static_cast<double>(v.value) << ", " << n);
            DigitRecord ours;
            x87::ClearExceptionFlags();
            const bool taken = engine::ExactFloatToDigits(v.value, n, ours);
            EXPECT_EQ(x87::ReadStatusWord() & x87::kExceptionFlags, 0);
            EXPECT_EQ(taken, v.taken);
            if (!taken) continue;
            const DigitRecord due = FloatToDigits(v.value, n);
            EXPECT_EQ(ours.negative, due.negative);
            EXPECT_EQ(std::string(ours.digits, static_cast<std::size_t>(n)),
                      std::string(due.digits, static_cast<std::size_t>(n)));
            EXPECT_EQ(ours.exponent, due.exponent);
        }
    }
}

// num_to_text's text in integer arithmetic: NumToText's bytes at every digit count it takes (1 to
// 16) and either blank setting, and no flag raised. The values: ties of the digit rounding, 18
// digits rounding up past a power of ten at the 15th and 16th digit, the borders of 10^15 and
// 10^16, fractions with zeros after the point, each exponent form of the range, both ends of the
// range and the first values past them, and 4,000 of random bits across it (as above).
TEST(EngineText, NumberCharsWritesNumToTextsBytesAndRaisesNoFlag) {
    x87::LoadStandingControlWord();
    struct Value {
        long double value;
        bool taken; // within the range of exact powers
    };
    const Value values[] = {
        {1.000000000000005L, true},   // digit 16 is 5 after an even 15th: kept
        {1.000000000000015L, true},   // after an odd one: rounded up
        {0.99999999999999995L, true}, // rounds up to 1
        {9.9999999999999999L, true},  // to 10
        {1.23456789999999999L, true}, // a carry from the 15th digit into the 8th
        // 19 digits whose tenth carries into digit 16 (...2599.7 to ...2600): a 5 becomes a 6
        {1234567890123425997.0L / 100, true},
        {10.744517446969459977L, true},
        {-1067354039954.16599715L, true},
        {999999999999999.5L, true},   // to 10^15: the exponent form
        {999999999999999.4L, true},   //
        {1e15L, true},                // 16 digits: beyond 15
        {1000000000000001.0L, true},  //
        {9999999999999999.0L, true},  // 10^16 at 15 digits, itself at 16
        {1e16L, true},                //
        {1234567890123456.0L, true},  //
        {99999999999999995.0L, true}, //
        {-0.000123L, true},           // zeros after the point
        {1.23e-9L, true},             //
        {1.23456789012345e-5L, true}, // too many places: the exponent form
        {-1.5e-10L, true},            //
        {0.1L, true},                 //
        {1.0L / 3.0L, true},          //
        {1e-9L, true},                //
        {1e44L, true},                // the largest exact power
        {9.99999999999999999e44L, true},
        {1e45L, true},   // 2^149: the last binade of the range
        {1e-10L, false}, // past the exact powers: left to the run-time
        {1.5e45L, false},
        {1e100L, false},
        {0.0L, false},
        {-0.0L, false},
        {x87::FromBits(0x0000, 0x261247C8F29357F0), false}, // a denormal
        {x87::FromBits(0x7FFF, 0x8000000000000000), false}, // infinity
        {x87::FromBits(0x7FFF, 0xC000000000000000), false}, // a NaN
        {x87::FromBits(0x3FFF, 0x4000000000000000), false}, // an unnormal
        // The texts of two words: whole numbers at the borders of their way (below 2^53, 15
        // bytes with the sign position), and texts of 15 and 16 bytes, the point in either word.
        {9007199254740991.0L, true}, // 2^53 - 1
        {9007199254740992.0L, true}, // 2^53
        {99999999999999.0L, true},   // 14 digits: 15 bytes with the blank
        {999999999999999.0L, true},  // 15 digits: 16 bytes with the blank
        {-99999999999999.0L, true},  // 14 digits and the sign: 15 bytes
        {7.0L, true},                //
        {-1.0L, true},               //
        {1.234e-10L, true},          // " .0000000001234": 15 bytes
        {1.2345e-10L, true},         // 16 bytes
        {0.12345678901234L, true},   // 15 bytes
        {-0.12345678901234L, true},  //
        {0.123456789012345L, true},  // 16 bytes
        {1234567.1234567L, true},    // 16 bytes
        {123456.1234567L, true},     // 15 bytes
        {12345678.5L, true},         // the point in the second word
        {1234567.5L, true},          // the point in the first word's last byte
    };
    std::vector<Value> all(std::begin(values), std::end(values));
    // Ties of the first rounding, x 10^k to 64 bits: x = w 2^t with w odd and w 5^k of exactly 65
    // bits, so that the one bit dropped is the half; for each k, four w in a row (so both an even
    // and an odd significand before the tie), at the binary exponent that scales by 10^k.
    for (std::int32_t k = 1; k <= 27; ++k) {
        std::uint64_t five = 1;
        for (std::int32_t j = 0; j < k; ++j) five *= 5;
        std::int32_t e2 = -40;
        while (((e2 * 19728) >> 16) != 17 - k) ++e2;
        for (std::uint64_t w = (~std::uint64_t{0} / five + 1) | 1, step = 0; step < 4;
             ++step, w += 2) {
            const std::int32_t t = __builtin_clzll(w);
            all.push_back({x87::FromBits(static_cast<std::uint16_t>(16383 + e2), w << t), true});
        }
    }
    std::uint64_t state = 2;
    for (int i = 0; i < 4000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const auto exponent = static_cast<std::uint16_t>(16383 - 33 + i % 175);
        const auto sign = static_cast<std::uint16_t>((state >> 7 & 1) << 15);
        all.push_back({x87::FromBits(sign | exponent, state | (std::uint64_t{1} << 63)), true});
    }
    for (const Value& v : all) {
        for (std::int32_t n = 1; n <= kMaxDigits; ++n) {
            for (const bool keep : {true, false}) {
                SCOPED_TRACE(::testing::Message() << static_cast<double>(v.value) << ", " << n
                                                  << (keep ? " digits, blank kept" : " digits"));
                char out[engine::kNumberRoom];
                char* text = out;
                x87::ClearExceptionFlags();
                const std::size_t length = engine::NumberChars(v.value, n, keep, text, out);
                EXPECT_EQ(x87::ReadStatusWord() & x87::kExceptionFlags, 0);
                EXPECT_EQ(length != 0, v.taken && n <= 16);
                if (length == 0) continue;
                char theirs[kNumTextRoom];
                const std::string_view due = NumToChars(v.value, n, keep ? kKeepBlank : 0, theirs);
                EXPECT_EQ(std::string_view(text, length), due);
                // In two words: every plain text of at most 15 bytes, the 16th byte 0.
                std::uint64_t words[2] = {~std::uint64_t{0}, ~std::uint64_t{0}};
                engine::Digits16 rounded;
                x87::ClearExceptionFlags();
                const std::size_t shortLength =
                    engine::ShortNumberText(v.value, n, keep, words, rounded);
                EXPECT_EQ(x87::ReadStatusWord() & x87::kExceptionFlags, 0);
                const bool plain = due.find('E') == std::string_view::npos;
                EXPECT_EQ(shortLength != 0, plain && due.size() <= 15);
                char bytes[16];
                std::memcpy(bytes, words, 16);
                if (shortLength != 0) {
                    EXPECT_EQ(std::string_view(bytes, shortLength), due);
                    EXPECT_EQ(bytes[15], '\0');
                } else {
                    // Left to LaidOut, with the digits made.
                    ASSERT_NE(rounded.k, 0);
                    char again[engine::kNumberRoom];
                    char* start = again;
                    const std::size_t length = engine::LaidOut(rounded, n, keep, start, again);
                    EXPECT_EQ(std::string_view(start, length), due);
                }
            }
        }
    }
}

// Whole numbers of at most N digits in two words (the way that comes first), at every count and
// blank setting up to 18 digits, and the values it leaves. From 100 to 5000050000500005: groups
// of four, pairs and digits at the ends of the divisions that split them (0100, 9900, 1 and 0s).
TEST(EngineText, WholeTextWritesTheSignPositionAndTheDigits) {
    x87::LoadStandingControlWord();
    const long double values[] = {1.0L,
                                  -1.0L,
                                  9.0L,
                                  10.0L,
                                  27959.0L,
                                  -27959.0L,
                                  99999999999999.0L,
                                  -99999999999999.0L,
                                  999999999999999.0L,
                                  9007199254740991.0L,
                                  9007199254740992.0L,
                                  100.0L,
                                  -9900.0L,
                                  10000.0L,
                                  99990000.0L,
                                  100000000.0L,
                                  1009900001000100.0L,
                                  5000050000500005.0L,
                                  0.5L,
                                  1.5L,
                                  0.0L,
                                  -0.0L,
                                  123456789012345678.0L};
    for (const long double value : values) {
        for (std::int32_t n = 1; n <= kMaxDigits; ++n) {
            for (const bool keep : {true, false}) {
                SCOPED_TRACE(::testing::Message() << static_cast<double>(value) << ", " << n
                                                  << (keep ? " digits, blank kept" : " digits"));
                std::uint64_t words[2];
                const std::size_t length = engine::WholeText(value, n, keep, words);
                char bytes[16];
                std::memcpy(bytes, words, 16);
                char theirs[kNumTextRoom];
                const std::string_view due = NumToChars(value, n, keep ? kKeepBlank : 0, theirs);
                const bool whole =
                    value == static_cast<long double>(static_cast<std::int64_t>(value)) &&
                    value != 0 && std::abs(value) < 9007199254740992.0L;
                const bool fits =
                    due.find_first_of(".E") == std::string_view::npos && due.size() <= 15;
                EXPECT_EQ(length != 0, whole && fits);
                if (length != 0) {
                    EXPECT_EQ(std::string_view(bytes, length), due);
                    for (std::size_t j = length; j < 16; ++j) EXPECT_EQ(bytes[j], '\0') << j;
                }
            }
        }
    }
}

} // namespace
