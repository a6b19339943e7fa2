// The public API gives exactly what the run-time routines give, on both builds, whatever x87
// setting the calling program has.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "runtime/num_to_text.h"
#include "runtime/val.h"
#include "runtime/x87.h"
#include "tests/support/owned_text.h"
#include "valbench/valbench.h"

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

const std::string kTexts[] = {
    "27959",
    "$-2,279.59",
    "07-01766566",
    "",
    " 12.5E3",
    "&HFFFF",
    "&HFFFFFFFF&&",
    "-.5",
    "1E33",
    "1E-30",
    "0.1",
    "1.0E-4932",
    "-1E5000",
    "9999999999999999999",
    "2147483648",
    "4294967296",
    "12.34.5",
    "0-5",
    "1e3",
    std::string("12\0"
                "34",
                5),
    "&B101",
    "\t5",
    std::string(300, '7'), // a long text: the block goes to the heap
};

TEST(PublicApi, TextConversionsGiveWhatTheRoutinesGive) {
    for (const std::string& text : kTexts) {
        SCOPED_TRACE("text \"" + text + "\"");
        const Routines r = ThroughTheRunTime(text);
        const valbench::extended_bits v = valbench::to_bits(valbench::val(text));
        EXPECT_EQ(v.sign_exponent, r.val.signExponent);
        EXPECT_EQ(v.significand, r.val.significand);
        EXPECT_EQ(valbench::vall(text), r.vall);
        const float f = valbench::valf(text);
        std::uint32_t fbits;
        std::memcpy(&fbits, &f, 4);
        EXPECT_EQ(fbits, r.valfBits);
        EXPECT_EQ(valbench::val64(text), r.val64);
        EXPECT_EQ(valbench::vorn(text.c_str()), r.vorn);
    }
    EXPECT_EQ(valbench::to_bits(valbench::val("1E33")),
              (valbench::extended_bits{0x406C, 0xC5371912364CE306}));
}

TEST(PublicApi, NumToTextGivesWhatTheRoutineGives) {
    struct Case {
        valbench::extended_bits value;
        int digits;
        bool keepBlank;
        const char* text;
    };
    const Case cases[] = {
        {{0x400D, 0xDA6E000000000000}, 15, true, " 27959"},
        {{0x400D, 0xDA6E000000000000}, 15, false, "27959"},
        {{0x400D, 0xDA6E000000000000}, 2, true, " 2.8E+4"},
        {{0xBFFE, 0x8000000000000000}, 15, true, "-.5"},
        {{0x3FFD, 0xAAAAAAAAAAAAAAAB}, 0, true, " .333333333333333333"},
        {{0x3FFD, 0xAAAAAAAAAAAAAAAB}, -1, false, ".333333333333333333"},
        {{0x7FFF, 0x8000000000000000}, 15, true, " 9.99999999999999E+998"},
        {{0x7FFF, 0xC000000000000000}, 15, true, " 0"},
        {{0x7FFE, 0xFFFFFFFFFFFFFFFF}, 18, true, " 1.18973149535723176E+4932"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const long double v = valbench::from_bits(c.value);
        const std::string text = valbench::num_to_text(v, c.digits, c.keepBlank);
        EXPECT_EQ(text, c.text);
        TempStack s{};
        NumToText(s, v, c.digits, c.keepBlank ? kKeepBlank : 0);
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

TEST(PublicApi, VersionIsTheProjectVersion) {
    EXPECT_STREQ(valbench::version(), VALBENCH_VERSION_STRING);
    EXPECT_STREQ(valbench::version(), "1.0.0");
}

} // namespace
