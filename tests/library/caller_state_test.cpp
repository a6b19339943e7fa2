// The public API under every x87 setting a caller may have: each field of the caller's control
// word (precision, rounding, each exception mask, infinity control) set on its own, over a caller
// with no flags pending and one with flags of its own, on each path a text can take (a whole
// number of 4 to 8 digits, the texts that need the run-time's setting, a column through
// val_many). Every call must give the bits it gives under the run-time's own setting, leave the
// caller's flags exactly as they were (none of its own lost, none of the run-time's added) and
// its control word as it was, and trap on nothing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/x87.h"
#include "tests/support/bits.h"
#include "valbench/valbench.h"

using namespace valbench;

namespace {

// ---- the caller's state ----

// The flags: invalid 0x01, denormal 0x02, zero divide 0x04, overflow 0x08, underflow 0x10,
// precision 0x20.
constexpr std::uint16_t kInvalid = 0x01, kZeroDivide = 0x04, kOverflow = 0x08, kPrecision = 0x20;
constexpr std::uint16_t kAllFlags = 0x3F;

// Sets exactly `flags` pending (the control word in force stays), as the caller's own earlier
// operations would have left them.
void SetPendingFlags(std::uint16_t flags) {
    x87::Environment env;
    asm volatile("fnstenv %0" : "=m"(env));
    env.status = static_cast<std::uint16_t>((env.status & ~0x80FFu) | flags);
    asm volatile("fldenv %0" : : "m"(env));
}

// What a call left: read at once after it, before any operation that could trap.
struct After {
    std::uint16_t control;
    std::uint16_t flags;
};

After ReadAfter() {
    return After{x87::ControlWordInForce(),
                 static_cast<std::uint16_t>(x87::ReadStatusWord() & x87::kExceptionFlags)};
}

void BackToTheTestsOwnState() {
    x87::ClearExceptionFlags();
    x87::LoadStandingControlWord();
}

// ---- the callers ----

struct Caller {
    std::string name;
    std::uint16_t control;
};

// Each field of the word set to each of its values, the other fields as in `base`.
std::vector<Caller> CallersAround(const char* baseName, std::uint16_t base) {
    std::vector<Caller> callers;
    auto add = [&](const std::string& what, std::uint16_t mask, std::uint16_t value) {
        char word[8];
        const auto control = static_cast<std::uint16_t>((base & ~mask) | value);
        std::snprintf(word, sizeof word, "%04X", control);
        callers.push_back({std::string(baseName) + ", " + what + " (" + word + ")", control});
    };
    const char* precisions[] = {"24-bit significand", "", "53-bit significand",
                                "64-bit significand"};
    for (const int pc : {0, 2, 3}) {
        add(precisions[pc], 0x0300, static_cast<std::uint16_t>(pc << 8));
    }
    const char* roundings[] = {"round to nearest", "round down", "round up", "round toward zero"};
    for (std::uint16_t rc = 0; rc < 4; ++rc) {
        add(roundings[rc], 0x0C00, static_cast<std::uint16_t>(rc << 10));
    }
    const char* masks[] = {"invalid",  "denormal",  "zero divide",
                           "overflow", "underflow", "precision"};
    for (int bit = 0; bit < 6; ++bit) {
        add(std::string(masks[bit]) + " unmasked", static_cast<std::uint16_t>(1u << bit), 0);
    }
    add("infinity control 0", 0x1000, 0);
    add("infinity control 1", 0x1000, 0x1000);
    return callers;
}

std::vector<Caller> Callers() {
    std::vector<Caller> callers = CallersAround("the run-time's word", x87::kStandingControlWord);
    const std::vector<Caller> fromDefault = CallersAround("a program's first word", 0x037F);
    callers.insert(callers.end(), fromDefault.begin(), fromDefault.end());
    return callers;
}

// Flags a caller may have pending: none, one, several. Only those its word masks: an unmasked
// pending flag traps at the caller's own next operation, whatever the library does.
std::vector<std::uint16_t> PendingFor(std::uint16_t control) {
    const std::uint16_t masked = control & kAllFlags;
    std::vector<std::uint16_t> sets = {0};
    for (const std::uint16_t one : {kPrecision, kZeroDivide}) {
        if ((masked & one) != 0) {
            sets.push_back(one);
            break;
        }
    }
    if ((masked & (kInvalid | kOverflow)) != 0) sets.push_back(masked & (kInvalid | kOverflow));
    sets.push_back(masked);
    return sets;
}

// ---- the calls ----

// Texts on every path, each chosen so that some field of a caller's word, had it been left in
// force, would give other bits or trap: inexact quotients that round each way, a result that
// underflows, an out-of-range integer and a zero divisor inside the converters.
const char* const kTexts[] = {
    "27959",    // a whole number of 4 to 8 digits
    "12345678", // the same, eight digits
    "0.1",      // nearest rounds up, down and toward zero do not; the negative the other way
    "0.7",      // nearest rounds down, up does not; the negative the other way
    "-0.1",
    "-0.7",
    "123.456E-7",                            // one division by an exact power
    "1.5E300",                               // a multiplication by a power from the table
    "1.0E-4940",                             // underflows to a subnormal
    "&HFFFF",                                // the radix scan
    "99999999999999999999",                  // more digits than are kept
    "1.00000000000000000000000000000000005", // zero divisor for valf
};

// One call of the API, its results as plain numbers. It reads the caller's state at once after
// the call, into `after`, before anything the test does could change it.
struct Call {
    std::string what;
    std::function<std::vector<std::uint64_t>(After& after)> run;
};

void Append(std::vector<std::uint64_t>& out, long double v) {
    const extended_bits b = to_bits(v);
    out.push_back(b.sign_exponent);
    out.push_back(b.significand);
}

std::uint64_t FloatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

std::vector<Call> Calls() {
    std::vector<Call> calls;
    for (const char* t : kTexts) {
        const std::string quoted = std::string("\"") + t + "\"";
        calls.push_back({"val " + quoted, [t](After& after) {
                             const long double v = valbench::val(t);
                             after = ReadAfter();
                             std::vector<std::uint64_t> out;
                             Append(out, v);
                             return out;
                         }});
        calls.push_back({"valf " + quoted, [t](After& after) {
                             const float f = valbench::valf(t);
                             after = ReadAfter();
                             return std::vector<std::uint64_t>{FloatBits(f)};
                         }});
        calls.push_back({"val64 " + quoted, [t](After& after) {
                             const std::int64_t l = valbench::val64(t);
                             after = ReadAfter();
                             return std::vector<std::uint64_t>{static_cast<std::uint64_t>(l)};
                         }});
    }
    // A column of every text, and one of whole numbers alone (the path that needs no setting).
    for (const bool wholeOnly : {false, true}) {
        calls.push_back({wholeOnly ? "val_many of whole numbers" : "val_many of every text",
                         [wholeOnly](After& after) {
                             std::vector<std::string_view> texts;
                             for (const char* t : kTexts) texts.push_back(t);
                             if (wholeOnly) texts.resize(2);
                             std::vector<long double> values(texts.size());
                             valbench::val_many(texts.data(), texts.size(), values.data());
                             after = ReadAfter();
                             std::vector<std::uint64_t> out;
                             for (const long double v : values) Append(out, v);
                             return out;
                         }});
    }
    // The same texts as fixed-width records, zero padded.
    calls.push_back({"val_records of every text", [](After& after) {
                         constexpr std::size_t kWidth = 40;
                         std::vector<char> records;
                         for (const char* t : kTexts) {
                             const std::string padded = std::string(t).substr(0, kWidth);
                             records.insert(records.end(), padded.begin(), padded.end());
                             records.resize(records.size() + kWidth - padded.size(), '\0');
                         }
                         std::vector<long double> values(records.size() / kWidth);
                         valbench::val_records(records.data(), kWidth, kWidth, values.size(),
                                               values.data());
                         after = ReadAfter();
                         std::vector<std::uint64_t> out;
                         for (const long double v : values) Append(out, v);
                         return out;
                     }});
    // Values whose digits take divisions that are not exact, and a subnormal.
    static const long double kValues[] = {27959.0L, x87::FromBits(0x3FFB, 0xCCCCCCCCCCCCCCCD),
                                          x87::FromBits(0x3FFD, 0xAAAAAAAAAAAAAAAB),
                                          x87::FromBits(0x0000, 0x0000000000000123),
                                          x87::FromBits(0x43E1, 0x8000000000000001)};
    for (const long double& v : kValues) {
        const x87::Bits b = x87::ToBits(v);
        calls.push_back({"num_to_text of " + PatternText(b), [&v](After& after) {
                             const std::string text = valbench::num_to_text(v, 18);
                             after = ReadAfter();
                             return std::vector<std::uint64_t>(text.begin(), text.end());
                         }});
    }
    return calls;
}

TEST(CallerState, EveryCallerSettingGivesTheSameBitsAndGetsItsStateBack) {
    const std::vector<Caller> callers = Callers();
    for (const Call& call : Calls()) {
        BackToTheTestsOwnState();
        After ignored;
        const std::vector<std::uint64_t> expected = call.run(ignored);
        for (const Caller& caller : callers) {
            for (const std::uint16_t pending : PendingFor(caller.control)) {
                char flags[8];
                std::snprintf(flags, sizeof flags, "%02X", pending);
                SCOPED_TRACE(call.what + "; " + caller.name + "; flags " + flags + " pending");
                BackToTheTestsOwnState();
                x87::LoadControlWord(caller.control);
                SetPendingFlags(pending);
                After after;
                const std::vector<std::uint64_t> got = call.run(after);
                BackToTheTestsOwnState();
                EXPECT_EQ(got, expected) << "the results";
                EXPECT_EQ(after.flags, pending) << "the caller's flags";
                EXPECT_EQ(after.control, caller.control & x87::kControlWordBits)
                    << "the caller's control word";
            }
        }
        if (HasFailure()) break; // one call's failures say enough
    }
    BackToTheTestsOwnState();
}

} // namespace
