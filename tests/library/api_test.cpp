// The public API gives exactly what the run-time routines give, on both builds, whatever x87
// setting the calling program has.
#include <algorithm>
#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/keep.h"
#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "runtime/num_to_text.h"
#include "runtime/val.h"
#include "runtime/x87.h"
#include "tests/support/bits.h"
#include "tests/support/data_table.h"
#include "tests/support/owned_text.h"
#include "valbench/valbench.h"

using namespace valbench;

// Every allocation of this program counted, to show the text conversions make none.
namespace {
long gAllocations = 0;
}

void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

struct Routines {
    x87::Bits val;
    std::int32_t vall;
    std::uint32_t valfBits;
    std::int64_t val64;
    std::int32_t vorn;
};

Routines ThroughTheRunTime(std::string_view bytes) {
    OwnedText t(bytes);
    TempStack s{};
    PushBorrowed(s, t.text);
    const long double v = VAL(s);
    const float f = VALF(t.text);
    std::uint32_t fbits;
    std::memcpy(&fbits, &f, 4);
    const std::string zeroTerminated(bytes);
    return Routines{x87::ToBits(v), VALL(t.text), fbits, VAL64(t.text),
                    Vorn(zeroTerminated.c_str())};
}

std::uint64_t Hex(const std::string& field) {
    return std::stoull(field, nullptr, 16);
}

// As the tables write a pattern: "400D DA6E000000000000".
std::string BitsText(valbench::extended_bits bits) {
    return PatternText({bits.sign_exponent, bits.significand});
}

// The known answers of tests/data/texts.tsv, and the routines themselves, for every text there.
TEST(PublicApi, TextConversionsGiveWhatTheRoutinesGive) {
    const auto rows = test::ReadDataTable("texts.tsv");
    ASSERT_GT(rows.size(), 20u) << "tests/data/texts.tsv unread";
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 6u);
        const std::string& text = row[0];
        SCOPED_TRACE("text \"" + text + "\"");
        const Routines r = ThroughTheRunTime(text);
        const valbench::extended_bits v = valbench::to_bits(valbench::val(text));
        EXPECT_EQ(BitsText(v), row[1]);
        EXPECT_EQ(v.sign_exponent, r.val.signExponent);
        EXPECT_EQ(v.significand, r.val.significand);
        const float f = valbench::valf(text);
        std::uint32_t fbits;
        std::memcpy(&fbits, &f, 4);
        EXPECT_EQ(fbits, Hex(row[2]));
        EXPECT_EQ(fbits, r.valfBits);
        EXPECT_EQ(valbench::vall(text), std::stol(row[3]));
        EXPECT_EQ(valbench::vall(text), r.vall);
        EXPECT_EQ(valbench::val64(text), std::stoll(row[4]));
        EXPECT_EQ(valbench::val64(text), r.val64);
        EXPECT_EQ(valbench::vorn(text.c_str()), std::stol(row[5]));
        EXPECT_EQ(valbench::vorn(text.c_str()), r.vorn);
    }
}

TEST(PublicApi, ValManyGivesWhatValGivesForEachText) {
    const auto rows = test::ReadDataTable("texts.tsv");
    std::vector<std::string_view> texts;
    for (const auto& row : rows) texts.push_back(row[0]);
    std::vector<long double> values(texts.size() + 1, 99.0L);
    valbench::val_many(texts.data(), texts.size(), values.data());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(BitsText(valbench::to_bits(values[i])), rows[i][1]) << texts[i];
    }
    EXPECT_EQ(values.back(), 99.0L) << "nothing past the count is written";
    valbench::val_many(nullptr, 0, nullptr);
}

// Each text that fits in a record of the width, zero padded after it, in records read forwards,
// backwards and with digits between them (which a record read past its width would take): every
// one gives val's bits, and nothing past the count is written. The widths lie on both sides of
// those the library reads whole. The texts come round again in a new order until the column has
// 1,000 records, so that it is more than the library reads in one piece.
TEST(PublicApi, ValRecordsGivesWhatValGivesForEachRecordsText) {
    const auto rows = test::ReadDataTable("texts.tsv");
    ASSERT_FALSE(rows.empty());
    for (const std::size_t width : {1, 4, 8, 9, 15, 16, 17, 24, 64, 300}) {
        std::vector<const std::vector<std::string>*> fits;
        for (const auto& row : rows) {
            if (row[0].size() <= width) fits.push_back(&row);
        }
        std::vector<const std::vector<std::string>*> fitting;
        for (std::size_t round = 0; !fits.empty() && fitting.size() < 1000; ++round) {
            for (std::size_t j = 0; j < fits.size(); ++j) {
                fitting.push_back(fits[(j + round) % fits.size()]);
            }
        }
        const std::size_t n = fitting.size();
        std::vector<long double> values(n + 1);
        for (const std::size_t gap : {0, 3}) {
            for (const bool backwards : {false, true}) {
                SCOPED_TRACE("width " + std::to_string(width) + ", gap " + std::to_string(gap) +
                             (backwards ? ", backwards" : ""));
                const auto step = static_cast<std::ptrdiff_t>(width + gap);
                std::string buffer(n * (width + gap), '7');
                const std::ptrdiff_t stride = backwards ? -step : step;
                char* first =
                    buffer.data() + (backwards ? static_cast<std::ptrdiff_t>(n - 1) * step : 0);
                for (std::size_t i = 0; i < n; ++i) {
                    char* record = first + static_cast<std::ptrdiff_t>(i) * stride;
                    std::memset(record, 0, width);
                    std::memcpy(record, (*fitting[i])[0].data(), (*fitting[i])[0].size());
                }
                std::fill(values.begin(), values.end(), 99.0L);
                valbench::val_records(first, width, stride, n, values.data());
                for (std::size_t i = 0; i < n; ++i) {
                    EXPECT_EQ(BitsText(valbench::to_bits(values[i])), (*fitting[i])[1])
                        << (*fitting[i])[0];
                }
                EXPECT_EQ(values[n], 99.0L) << "nothing past the count is written";
            }
        }
    }
    valbench::val_records(nullptr, 8, 8, 0, nullptr);
}

TEST(PublicApi, TextConversionsAllocateNothingWhateverTheLength) {
    // Long texts used to be copied into a block of their own first: an allocation that could
    // throw from functions that never fail.
    for (const std::size_t length : {std::size_t{5}, std::size_t{300}, std::size_t{100000}}) {
        SCOPED_TRACE(length);
        const std::string text = "5x" + std::string(length - 2, '7');
        const long before = gAllocations;
        const long double v = valbench::val(text);
        const std::int32_t l = valbench::vall(text);
        const float f = valbench::valf(text);
        const std::int64_t l64 = valbench::val64(text);
        // Columns of it, longer than the library reads in one piece: as texts and as records.
        constexpr std::size_t kColumn = 600;
        std::string_view views[kColumn];
        std::fill(std::begin(views), std::end(views), std::string_view(text));
        long double many[kColumn], records[kColumn];
        valbench::val_many(views, kColumn, many);
        valbench::val_records(text.data(), text.size(), 0, kColumn, records);
        EXPECT_EQ(gAllocations, before);
        EXPECT_EQ(v, 5.0L) << "VAL stops at the x";
        EXPECT_EQ(many[kColumn - 1], 5.0L);
        EXPECT_EQ(records[kColumn - 1], 5.0L);
        KeepValue(l);
        KeepValue(f);
        KeepValue(l64);
    }
}

TEST(PublicApi, NumToTextGivesWhatTheRoutineGives) {
    const auto rows = test::ReadDataTable("num_to_text.tsv");
    ASSERT_GT(rows.size(), 10u) << "tests/data/num_to_text.tsv unread";
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u);
        SCOPED_TRACE(row[0] + " " + row[1] + " digits");
        const long double v = valbench::from_bits(
            {static_cast<std::uint16_t>(Hex(row[0].substr(0, 4))), Hex(row[0].substr(5))});
        const int digits = std::stoi(row[1]);
        const bool keepBlank = row[2] == "1";
        const std::string text = valbench::num_to_text(v, digits, keepBlank);
        EXPECT_EQ(text, row[3]);
        TempStack s{};
        NumToText(s, v, digits, keepBlank ? kKeepBlank : 0);
        EXPECT_EQ(text, TextBytes(TopWord(s)));
        PopRelease(s);
    }
    EXPECT_EQ(valbench::num_to_text(27959.0L), " 27959") << "15 digits, blank kept";
}

TEST(PublicApi, BitsRoundTrip) {
    for (const valbench::extended_bits b : {valbench::extended_bits{0x400D, 0xDA6E000000000000},
                                            {0x8000, 0},
                                            {0x0000, 0x261247C8F29357F0},
                                            {0xFFFF, 0xC000000000000001}}) {
        EXPECT_EQ(valbench::to_bits(valbench::from_bits(b)), b);
    }
}

TEST(PublicApi, TheCallersX87SettingDoesNotMatterAndIsGivenBack) {
    // 53-bit significand, rounding upward: what some C run-times leave. VAL then would round
    // "0.1" differently; the API loads the run-time's own setting for the call.
    const std::uint16_t callers = 0x0A7F;
    const long double expected = valbench::val("0.1");
    x87::LoadControlWord(callers);
    const long double got = valbench::val("0.1");
    const std::uint16_t after = x87::ControlWordInForce();
    x87::LoadStandingControlWord();
    EXPECT_EQ(valbench::to_bits(got), valbench::to_bits(expected));
    EXPECT_EQ(after, callers & x87::kControlWordBits);
    EXPECT_EQ(valbench::to_bits(expected), (valbench::extended_bits{0x3FFB, 0xCCCCCCCCCCCCCCCD}));
}

// ---- the caller's exception flags ----

// x87 flags: invalid 0x01, denormal 0x02, zero divide 0x04, overflow 0x08, underflow 0x10,
// precision 0x20. Each call raises some inside the run-time (the `raises` column, seen by calling
// the routine itself with nothing around it); none may reach the caller.
struct RaisingCall {
    const char* what;
    void (*api)();
    void (*routine)();
    std::uint16_t raises;
};

const char kValfZeroDivisor[] = "1.00000000000000000000000000000000005"; // 0/0, then 5/0
const char kVal64OutOfRange[] = "99999999999999999999";
const long double kOneThird = x87::FromBits(0x3FFD, 0xAAAAAAAAAAAAAAAB);

const RaisingCall kRaisingCalls[] = {
    {"valf, divisor 0", [] { KeepValue(valbench::valf(kValfZeroDivisor)); },
     [] { KeepValue(ValfOfBytes(kValfZeroDivisor, sizeof kValfZeroDivisor - 1)); }, 0x05},
    {"val64, out of range", [] { KeepValue(valbench::val64(kVal64OutOfRange)); },
     [] { KeepValue(Val64OfBytes(kVal64OutOfRange, sizeof kVal64OutOfRange - 1)); }, 0x21},
    {"val 0.1, inexact", [] { KeepValue(valbench::val("0.1")); },
     [] { KeepValue(ValOfBytes("0.1", 3)); }, 0x20},
    {"val_many of 0.1 and 1E5000, inexact and overflowing",
     [] {
         const std::string_view texts[] = {"0.1", "1E5000"};
         long double values[2];
         valbench::val_many(texts, 2, values);
         KeepValue(values[0]);
         KeepValue(values[1]);
     },
     [] {
         KeepValue(ValOfBytes("0.1", 3));
         KeepValue(ValOfBytes("1E5000", 6));
     },
     0x20},
    {"num_to_text of 1/3, inexact", [] { KeepValue(valbench::num_to_text(kOneThird).size()); },
     [] {
         char buffer[kNumTextRoom];
         KeepValue(NumToChars(kOneThird, 15, kKeepBlank, buffer).size());
     },
     0x20},
};

constexpr std::uint16_t kDefaultControlWord = 0x037F; // what a program starts with

TEST(PublicApi, TheRunTimesOwnFlagsDoNotReachAMaskedCaller) {
    for (const RaisingCall& c : kRaisingCalls) {
        SCOPED_TRACE(c.what);
        x87::LoadControlWord(kDefaultControlWord);
        x87::ClearExceptionFlags();
        c.routine();
        EXPECT_EQ(x87::ReadStatusWord() & c.raises, c.raises) << "the routine raises them";

        x87::ClearExceptionFlags();
        c.api();
        EXPECT_EQ(x87::ReadStatusWord() & x87::kExceptionFlags, 0) << "a clean caller stays clean";

        // A caller with a flag of its own (zero divide, from its own 1/0) keeps it, and only it.
        x87::ClearExceptionFlags();
        volatile long double zero = 0;
        KeepValue(1.0L / zero);
        c.api();
        EXPECT_EQ(x87::ReadStatusWord() & x87::kExceptionFlags, 0x04);
        EXPECT_EQ(x87::ControlWordInForce(), kDefaultControlWord & x87::kControlWordBits);
    }
    x87::ClearExceptionFlags();
    x87::LoadStandingControlWord();
}

TEST(PublicApi, ACallerWithExceptionsUnmaskedDoesNotTrapOnTheRunTimesFlags) {
    // Invalid, zero divide and overflow unmasked, as feenableexcept would leave them. A pending
    // flag the run-time left would trap at the caller's next operation, the 3/7 below.
    constexpr std::uint16_t kTrapping = kDefaultControlWord & ~0x0Du;
    for (const RaisingCall& c : kRaisingCalls) {
        SCOPED_TRACE(c.what);
        x87::ClearExceptionFlags();
        x87::LoadControlWord(kTrapping);
        c.api();
        const std::uint16_t status = x87::ReadStatusWord();
        const std::uint16_t control = x87::ControlWordInForce();
        if ((status & 0x0D) == 0) {
            volatile long double three = 3, seven = 7;
            KeepValue(three / seven);
        }
        x87::ClearExceptionFlags();
        x87::LoadStandingControlWord();
        EXPECT_EQ(status & x87::kExceptionFlags, 0);
        EXPECT_EQ(control, kTrapping & x87::kControlWordBits);
    }
}

TEST(PublicApi, TheCallersFloatingPointFlagsAreItsOwnAlsoThroughCfenv) {
    // fetestexcept reads the x87 flags and, where the compiler computes doubles with SSE, the
    // MXCSR flags too: neither may show an exception the caller did not raise.
    for (const RaisingCall& c : kRaisingCalls) {
        SCOPED_TRACE(c.what);
        std::feclearexcept(FE_ALL_EXCEPT);
        c.api();
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
        std::feraiseexcept(FE_OVERFLOW);
        c.api();
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_OVERFLOW);
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    x87::LoadStandingControlWord();
}

TEST(PublicApi, VersionIsTheProjectVersion) {
    EXPECT_STREQ(valbench::version(), VALBENCH_VERSION_STRING);
    EXPECT_STREQ(valbench::version(), VALBENCH_PROJECT_VERSION); // the one in CMakeLists.txt
}

} // namespace
