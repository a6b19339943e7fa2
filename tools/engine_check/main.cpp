// valbench-engine-check: the library's engine against the run-time's VAL on many generated texts
// of the shapes numbers come in, on every load path this processor has. For each text the engine
// either leaves it to VAL or gives VAL's bits exactly, and raises no x87 flag; and valbench::val,
// whichever of its paths reads the text, gives VAL's bits and leaves no flag raised.
//
//   valbench-engine-check [COUNT] [SEED]      (default 10,000,000 texts, seed 1)
//
// Prints one line per path: texts, taken by the engine, left to VAL, wrong; then the same for
// num_to_text's digits and (up to 16 digits, either blank setting) its whole text against
// NumToText on the texts' values, and its texts of at most 15 bytes in two words. Exit 1 on any
// wrong bit or text or raised flag (the first few shown), 0 otherwise.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "library/engine/engine.h"
#include "library/engine/float_digits.h"
#include "library/engine/number_text.h"
#include "runtime/num_to_text.h"
#include "runtime/val.h"
#include "runtime/x87.h"
#include "shapes.h"
#include "valbench/valbench.h"

using namespace valbench;

namespace {

struct Tally {
    std::uint64_t texts = 0, taken = 0, written = 0, inWords = 0, wrong = 0, flagged = 0;
};

Tally Check(engine::Path path, std::uint64_t count, std::uint64_t seed) {
    Tally tally;
    engine::UsePath(path);
    check::Shapes shapes(seed);
    std::string text;
    for (std::uint64_t i = 0; i < count; ++i) {
        shapes.Next(text);
        ++tally.texts;
        x87::ClearExceptionFlags();
        engine::Extended bits;
        const bool taken = engine::ReadDecimal(text.data(), text.size(), bits);
        const std::uint16_t raised = x87::ReadStatusWord() & x87::kExceptionFlags;
        if (raised != 0 && tally.flagged++ < 5) {
            std::printf("  flag %02X raised on \"%s\"\n", raised, text.c_str());
        }
        const x87::Bits expected = x87::ToBits(ValOfBytes(text.data(), text.size()));
        x87::ClearExceptionFlags();
        const x87::Bits api = x87::ToBits(valbench::val(text));
        const std::uint16_t apiRaised = x87::ReadStatusWord() & x87::kExceptionFlags;
        if (apiRaised != 0 && tally.flagged++ < 5) {
            std::printf("  flag %02X raised by valbench::val on \"%s\"\n", apiRaised, text.c_str());
        }
        if ((api.signExponent != expected.signExponent ||
             api.significand != expected.significand) &&
            tally.wrong++ < 10) {
            std::printf("  \"%s\": valbench::val %04X %016" PRIX64 ", VAL %04X %016" PRIX64 "\n",
                        text.c_str(), api.signExponent, api.significand, expected.signExponent,
                        expected.significand);
        }
        if (!taken) continue;
        ++tally.taken;
        if (expected.signExponent != bits.signExponent ||
            expected.significand != bits.significand) {
            if (tally.wrong++ < 10) {
                std::printf("  \"%s\": engine %04X %016" PRIX64 ", VAL %04X %016" PRIX64 "\n",
                            text.c_str(), bits.signExponent, bits.significand,
                            expected.signExponent, expected.significand);
            }
        }
    }
    return tally;
}

// The same texts as columns for val_many's readers (engine::ReadColumn), on `path`: runs of 1 to
// 64 texts, so that each text meets every place of the readers' groups of texts and every length
// of a column's tail. A column stops at the first text the engine leaves to VAL; the rest of the
// run is read from the next one on.
Tally CheckColumn(engine::ColumnPath path, std::uint64_t count, std::uint64_t seed) {
    Tally tally;
    engine::UseColumnPath(path);
    check::Shapes shapes(seed);
    constexpr std::size_t kRun = 64;
    std::string texts[kRun];
    std::string_view views[kRun];
    long double values[kRun];
    for (std::uint64_t i = 0; i < count;) {
        const auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(1 + (i * 7 + i / kRun) % kRun, count - i));
        for (std::size_t j = 0; j < n; ++j) {
            shapes.Next(texts[j]);
            views[j] = texts[j];
        }
        i += n;
        tally.texts += n;
        for (std::size_t at = 0; at < n;) {
            x87::ClearExceptionFlags();
            const std::size_t read = engine::ReadColumn(views + at, n - at, values + at);
            const std::uint16_t raised = x87::ReadStatusWord() & x87::kExceptionFlags;
            if (raised != 0 && tally.flagged++ < 5) {
                std::printf("  flag %02X raised on a column from \"%s\"\n", raised,
                            texts[at].c_str());
            }
            tally.taken += read;
            for (std::size_t j = at; j < at + read; ++j) {
                const x87::Bits got = x87::ToBits(values[j]);
                const x87::Bits expected =
                    x87::ToBits(ValOfBytes(views[j].data(), views[j].size()));
                if ((expected.signExponent != got.signExponent ||
                     expected.significand != got.significand) &&
                    tally.wrong++ < 10) {
                    std::printf("  \"%s\": column %04X %016" PRIX64 ", VAL %04X %016" PRIX64 "\n",
                                texts[j].c_str(), got.signExponent, got.significand,
                                expected.signExponent, expected.significand);
                }
            }
            at += read + 1; // the text left to VAL
        }
    }
    return tally;
}

// num_to_text's integer digits against NumToChars on the values of the texts above and, every
// other time, on a value of random bits between about 10^-12 and 10^46 (every eighth time one
// whose scaled integer ends in 99 and a digit), at every digit count 1 to 18 in turn.
Tally CheckDigits(std::uint64_t count, std::uint64_t seed) {
    Tally tally;
    check::Shapes shapes(seed);
    std::string text;
    for (std::uint64_t i = 0; i < count; ++i) {
        shapes.Next(text);
        long double value = ValOfBytes(text.data(), text.size());
        if (i % 2 == 1 || i % 8 == 6) {
            std::uint64_t bits = 0;
            for (const char ch : text)
                bits = bits * 0x100000001B3ull ^ static_cast<unsigned char>(ch);
            bits = (bits ^ (bits >> 29)) * 0xBF58476D1CE4E5B9ull;
            const auto exponent = static_cast<std::uint16_t>(16383 - 40 + (i / 2) % 195);
            value = x87::FromBits(exponent, bits | (std::uint64_t{1} << 63));
            if (i % 2 == 0) {
                // A 19-digit integer ending in 99 and one more digit, divided by 10^2 to 10^21
                // (at an odd digit count, so 15 too): scaled back to 19 digits, its tenth carries
                // into digit 16 where that digit is 5 to 9, which the report's digits take apart
                // from the rest.
                const std::uint64_t head = 1000000000000000 + (bits >> 8) % 8000000000000000;
                value = static_cast<long double>(head * 1000 + 990 + (bits & 0xF) % 10);
                for (std::uint64_t k = 0; k < 2 + (bits >> 4) % 20; ++k) value /= 10;
            }
        }
        const auto n = static_cast<std::int32_t>(1 + i % 18);
        ++tally.texts;
        const bool keep = (i / 18) % 2 == 0;
        x87::ClearExceptionFlags();
        DigitRecord record;
        const bool taken = engine::ExactFloatToDigits(value, n, record);
        char out[engine::kNumberRoom];
        char* start = out;
        const std::size_t length = engine::NumberChars(value, n, keep, start, out);
        std::uint64_t words[2];
        engine::Digits16 rounded;
        const std::size_t shortLength = engine::ShortNumberText(value, n, keep, words, rounded);
        const std::uint16_t raised = x87::ReadStatusWord() & x87::kExceptionFlags;
        if (raised != 0 && tally.flagged++ < 5) {
            std::printf("  flag %02X raised on %s\n", raised, text.c_str());
        }
        // The text is written up to 16 digits, for the values whose record is.
        if ((taken && n <= 16) != (length != 0) && tally.wrong++ < 10) {
            std::printf("  %s, %d digits: the record %s taken, the text %s\n", text.c_str(), n,
                        taken ? "is" : "is not", length != 0 ? "is" : "is not");
        }
        // A text in two words only for values the engine takes (whole numbers of at most 16
        // digits lie within its range).
        if (!taken && shortLength != 0 && tally.wrong++ < 10) {
            std::printf("  %s, %d digits: in two words, but not taken\n", text.c_str(), n);
        }
        if (!taken) continue;
        ++tally.taken;
        if (length != 0) ++tally.written;
        char ours[kNumTextRoom], theirs[kNumTextRoom];
        const std::uint32_t options = keep ? kKeepBlank : 0;
        const std::string_view a = DigitsChars(record, n, options, ours);
        const std::string_view b = NumToChars(value, n, options, theirs);
        const std::string_view c = length != 0 ? std::string_view(start, length) : b;
        // In two words: every plain text of at most 15 bytes, the 16th byte 0.
        char bytes[16];
        std::memcpy(bytes, words, 16);
        if (shortLength != 0) ++tally.inWords;
        const bool fits = b.find('E') == std::string_view::npos && b.size() <= 15;
        const std::string_view w = shortLength != 0 ? std::string_view(bytes, shortLength) : b;
        if ((a != b || c != b || w != b || (shortLength != 0 && bytes[15] != '\0') ||
             (length != 0 && (shortLength != 0) != fits)) &&
            tally.wrong++ < 10) {
            std::printf("  %s, %d digits: record \"%.*s\", text \"%.*s\", in words \"%.*s\", "
                        "NumToText \"%.*s\"\n",
                        text.c_str(), n, static_cast<int>(a.size()), a.data(),
                        static_cast<int>(c.size()), c.data(), static_cast<int>(shortLength), bytes,
                        static_cast<int>(b.size()), b.data());
        }
    }
    return tally;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<std::uint64_t> count =
        argc > 1 ? valbench::tools::CountArgument(argv[1], 1) : 10000000;
    const std::optional<std::uint64_t> seed =
        argc > 2 ? valbench::tools::CountArgument(argv[2], 0) : 1;
    if (argc > 3 || !count || !seed) {
        std::fprintf(stderr, "usage: valbench-engine-check [COUNT] [SEED]   (COUNT at least 1, "
                             "default 10000000; SEED a whole number, default 1)\n");
        return 2;
    }
    x87::LoadStandingControlWord();
    std::vector<engine::Path> paths{engine::Path::kPortable};
    if (engine::Avx512PathAvailable()) paths.push_back(engine::Path::kAvx512);
    bool ok = true;
    for (const engine::Path path : paths) {
        const Tally t = Check(path, *count, *seed);
        std::printf("%-8s texts %" PRIu64 ", taken by the engine %" PRIu64 ", left to VAL %" PRIu64
                    ", wrong %" PRIu64 ", flags raised %" PRIu64 "\n",
                    path == engine::Path::kPortable ? "portable" : "avx512", t.texts, t.taken,
                    t.texts - t.taken, t.wrong, t.flagged);
        ok = ok && t.wrong == 0 && t.flagged == 0;
    }
    constexpr const char* kColumnNames[] = {"portable", "ssse3", "avx512"};
    for (const engine::ColumnPath path :
         {engine::ColumnPath::kPortable, engine::ColumnPath::kSsse3, engine::ColumnPath::kAvx512}) {
        if (!engine::ColumnPathAvailable(path)) continue;
        const Tally t = CheckColumn(path, *count, *seed);
        std::printf("column %-8s texts %" PRIu64 ", taken by the engine %" PRIu64
                    ", left to VAL %" PRIu64 ", wrong %" PRIu64 ", flags raised %" PRIu64 "\n",
                    kColumnNames[static_cast<int>(path)], t.texts, t.taken, t.texts - t.taken,
                    t.wrong, t.flagged);
        ok = ok && t.wrong == 0 && t.flagged == 0;
    }
    const Tally t = CheckDigits(*count, *seed);
    std::printf("digits   values %" PRIu64 ", taken by the engine %" PRIu64 " (%" PRIu64
                " of them also written as text, %" PRIu64
                " in two words), left to NumToText %" PRIu64 ", wrong %" PRIu64
                ", flags raised %" PRIu64 "\n",
                t.texts, t.taken, t.written, t.inWords, t.texts - t.taken, t.wrong, t.flagged);
    ok = ok && t.wrong == 0 && t.flagged == 0;
    return ok ? 0 : 1;
}
