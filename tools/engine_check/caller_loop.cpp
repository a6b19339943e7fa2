// valbench-caller-loop: what a program that keeps the long double it gets pays per call, timed
// outside the lab, for checking the lab's public-API rows. Its x87 flags are clear before every
// block (FNCLEX, outside the timed span), as they are in a program whose own arithmetic raised
// nothing; a second figure has the inexact flag pending, as in the lab's own worker.
//
//   valbench-caller-loop [TRIALS]     (default 1000)
//
// For each text: the minimum over TRIALS blocks of 1,024 calls, each block between serialising
// reads of the time-stamp counter (CPUID; RDTSC), less the same block around no call, divided
// by 1,024 (CPUID takes thousands of ticks in a virtual machine: a short block would measure it).
// The texts are the lab's specimens "27959" and "0.1", and three more shapes.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <fast_float/fast_float.h>

#include "arguments.h"
#include "library/engine/engine.h"
#include "runtime/val.h"
#include "runtime/x87.h"
#include "valbench/valbench.h"

namespace {

inline std::uint64_t Ticks() {
    std::uint32_t low, high;
    asm volatile("cpuid\n\trdtsc" : "=a"(low), "=d"(high) : "a"(0) : "ebx", "ecx", "memory");
    return (std::uint64_t{high} << 32) | low;
}

constexpr int kCalls = 1024;

template <class Call>
double PerCall(int trials, bool clean, Call call) {
    std::uint64_t best = ~std::uint64_t{0}, empty = ~std::uint64_t{0};
    for (int t = 0; t < trials; ++t) {
        if (clean) {
            asm volatile("fnclex");
        } else {
            volatile long double third = 1.0L / 3.0L; // raises inexact
            (void)third;
        }
        std::uint64_t start = Ticks();
        for (int i = 0; i < kCalls; ++i) call();
        std::uint64_t stop = Ticks();
        if (stop - start < best) best = stop - start;
        start = Ticks();
        for (int i = 0; i < kCalls; ++i) asm volatile("");
        stop = Ticks();
        if (stop - start < empty) empty = stop - start;
    }
    return (static_cast<double>(best) - static_cast<double>(empty)) / kCalls;
}

} // namespace

int main(int argc, char** argv) {
    // Trials are counted in an int; a million is far beyond what a minimum needs.
    const std::optional<std::uint64_t> asked =
        argc > 1 ? valbench::tools::CountArgument(argv[1], 1) : 1000;
    if (argc > 2 || !asked || *asked > 1000000) {
        std::fprintf(stderr,
                     "usage: valbench-caller-loop [TRIALS]   (1 to 1000000, default 1000)\n");
        return 2;
    }
    const int trials = static_cast<int>(*asked);
    const char* texts[] = {"27959", "0.1", "-123.456E-7", "3.14159265358979", "1E30"};
    for (int pass = 0; pass < 2; ++pass) {
        const auto path =
            pass == 0 ? valbench::engine::Path::kAvx512 : valbench::engine::Path::kPortable;
        if (!valbench::engine::UsePath(path)) continue;
        std::printf("%s path\n", pass == 0 ? "avx512" : "portable");
        std::printf("%-18s %12s %12s %12s %12s %12s\n", "ticks per call", "val clean",
                    "val pending", "guarded VAL", "fast_float", "num_to_text");
        for (const char* literal : texts) {
            std::string text(literal);
            auto viaVal = [&] {
                const char* data = text.data();
                asm volatile("" : "+r"(data));
                const long double v = valbench::val(std::string_view(data, text.size()));
                asm volatile("" : : "m"(v));
            };
            auto viaFastFloat = [&] {
                const char* data = text.data();
                asm volatile("" : "+r"(data));
                double v;
                fast_float::from_chars(data, data + text.size(), v);
                asm volatile("" : : "m"(v));
            };
            auto viaGuardedVal = [&] {
                const char* data = text.data();
                asm volatile("" : "+r"(data));
                long double v;
                {
                    const valbench::x87::CallerState state;
                    v = valbench::ValOfBytes(data, text.size());
                }
                asm volatile("" : : "m"(v));
            };
            const long double value = valbench::val(text);
            // The number read from where it lies, as a program's numbers are: not stored just
            // before the call (an 80-bit store loaded back waits for it to reach the cache).
            auto viaNumToText = [&] {
                const long double* number = &value;
                asm volatile("" : "+r"(number));
                const std::string s = valbench::num_to_text(*number);
                asm volatile("" : : "r"(s.size()));
            };
            std::printf("%-18s %12.1f %12.1f %12.1f %12.1f %12.1f\n", literal,
                        PerCall(trials, true, viaVal), PerCall(trials, false, viaVal),
                        PerCall(trials, true, viaGuardedVal), PerCall(trials, true, viaFastFloat),
                        PerCall(trials, true, viaNumToText));
        }
    }
    return 0;
}
