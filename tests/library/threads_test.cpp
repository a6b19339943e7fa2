// Calls from many threads at once give what one thread alone gives: the public API, and the
// run-time's own text operations, whose storage requests and releases every thread makes at the
// same time. Run natively, under Wine, and in the ThreadSanitizer build.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/num_to_text.h"
#include "runtime/text.h"
#include "valbench/valbench.h"

using namespace valbench;

namespace {

// Everything one text gives, compared as bits and bytes.
struct Results {
    extended_bits val;
    std::int32_t vall;
    std::uint32_t valfBits;
    std::int64_t val64;
    std::int32_t vorn;
    std::string text;    // num_to_text of val, with the digit count of the case
    std::string runtime; // the run-time's NumToText of it, then " = " and the text concatenated
};

std::vector<std::string> Texts() {
    std::vector<std::string> texts = {"27959",
                                      "-0.9858699442",
                                      "&H3D794776F",
                                      "1E33",
                                      "0.1",
                                      "&HFFFF",
                                      "-.5",
                                      "1.0E-4932",
                                      "9999999999999999999",
                                      "$-2,279.59",
                                      "1.00000000000000000000000000000000005"};
    std::uint64_t state = 12345;
    for (int i = 0; i < 200; ++i) { // decimals of every length, some with exponents
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const std::string digits = std::to_string(state >> (state % 40));
        const std::size_t half = digits.size() / 2;
        std::string t = digits.substr(0, half) + "." + digits.substr(half);
        if (i % 3 == 0) t.append("E").append(std::to_string(static_cast<int>(state % 80) - 40));
        texts.push_back(t);
    }
    return texts;
}

Results Compute(const std::string& text, int digits) {
    Results r;
    const long double v = valbench::val(text);
    r.val = to_bits(v);
    r.vall = valbench::vall(text);
    const float f = valbench::valf(text);
    std::memcpy(&r.valfBits, &f, 4);
    r.val64 = valbench::val64(text);
    r.vorn = valbench::vorn(text.c_str());
    r.text = valbench::num_to_text(v, digits);

    // The run-time's own: a new owned text from NumToText, a literal and the value's text again
    // concatenated and assigned to a variable, all through the platform's text storage.
    static constexpr TextLiteral kEquals(" = ");
    TempStack stack{};
    DynString joined;
    NumToText(stack, v, digits, kKeepBlank);
    PushBorrowed(stack, kEquals);
    if (TextConcat(stack)) {
        NumToText(stack, v, digits, 0);
        if (TextConcat(stack)) TextAssign(stack, joined);
    }
    AbandonStatement(stack);
    r.runtime = std::string(TextBytes(joined.word));
    TextRelease(joined);
    return r;
}

// Every digit count from 1 to 18 over the texts; 13 for the second, the issue's own case.
int DigitsFor(std::size_t i) {
    return static_cast<int>(1 + (i + 11) % 18);
}

bool Same(const Results& a, const Results& b) {
    return a.val == b.val && a.vall == b.vall && a.valfBits == b.valfBits && a.val64 == b.val64 &&
           a.vorn == b.vorn && a.text == b.text && a.runtime == b.runtime;
}

TEST(Threads, ManyThreadsGiveWhatOneThreadGives) {
    const std::vector<std::string> texts = Texts();
    std::vector<Results> reference;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        reference.push_back(Compute(texts[i], DigitsFor(i)));
    }
    ASSERT_EQ(reference[1].text, "-.9858699442");
    ASSERT_EQ(reference[1].runtime, "-.9858699442 = -.9858699442");

    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::atomic<int> wrong{0};
    std::atomic<int> firstWrong{-1};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the texts in an order of its own.
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t k = 0; k < texts.size(); ++k) {
                    const std::size_t i = (k * (2 * static_cast<std::size_t>(t) + 1) +
                                           static_cast<std::size_t>(round)) %
                                          texts.size();
                    if (!Same(Compute(texts[i], DigitsFor(i)), reference[i])) {
                        ++wrong;
                        int none = -1;
                        firstWrong.compare_exchange_strong(none, static_cast<int>(i));
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << "first wrong text: \""
                               << (firstWrong >= 0
                                       ? texts[static_cast<std::size_t>(firstWrong.load())]
                                       : std::string())
                               << "\"";
}

} // namespace
