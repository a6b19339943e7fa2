#include "cli.h"

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "batch.h"
#include "convert/counted_text.h"
#include "platform/console.h"

namespace {

constexpr const char* kDescription =
    "valconv: what the valbench run-time makes of a text, or of an 80-bit value.\n"
    "\n"
    "  valconv val TEXT...      VAL: the 80-bit pattern (sign and exponent, significand) and\n"
    "                           the value as NumToText writes it with 15 digits\n"
    "  valconv vall TEXT...     VALL, the counted-text converter: a 32-bit integer\n"
    "  valconv valf TEXT...     VALF: a 32-bit float, its bits and its value\n"
    "  valconv val64 TEXT...    VAL64: a 64-bit integer\n"
    "  valconv vorn TEXT...     Vorn, the zero-terminated converter (up to the first zero byte)\n"
    "  valconv str SEEE MMMMMMMMMMMMMMMM [N] [keep|drop]\n"
    "                           NumToText of the 80-bit value with N digits (default 15; 0 and\n"
    "                           18 or more mean 18) and the blank kept (default) or dropped\n"
    "  --hex                    each TEXT is its bytes as hex digits, for zero bytes, CR and\n"
    "                           bytes from 128 up: valconv --hex val 0D35\n"
    "  --batch                  the line protocol on standard input (see README)\n";

std::string Decimal(long long v) {
    return std::to_string(v);
}

std::string Result(Operation operation, const std::string& bytes, BatchState& state) {
    const DynString text = state.text.Set(bytes);
    switch (operation) {
    case Operation::kVal: {
        const x87::Bits bits = ValPattern(text);
        return FormatPattern(bits) + "  NumToText " + QuoteBytes(NumToTextString(bits, 15, true));
    }
    case Operation::kVall:
        return Decimal(VALL(text));
    case Operation::kValf: {
        const float f = VALF(text);
        char line[64];
        std::snprintf(line, sizeof line, "%08X  %.9g", std::bit_cast<std::uint32_t>(f),
                      static_cast<double>(f));
        return line;
    }
    case Operation::kVal64:
        return Decimal(VAL64(text));
    case Operation::kVorn:
        return Decimal(VornOfBytes(bytes, state.scratch));
    case Operation::kStr:
        break;
    }
    return {};
}

} // namespace

int RunValconv(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{kDescription, "valconv"};
    app.get_formatter()->column_width(26);
    bool hex = false, batch = false;
    app.add_flag("--hex", hex, "each TEXT is hex digits, two per byte");
    app.add_flag("--batch", batch, "read the line protocol from standard input");
    app.require_subcommand(0, 1);

    std::vector<std::string> texts;
    struct Named {
        const char* name;
        Operation operation;
        const char* help;
    };
    const Named conversions[] = {
        {"val", Operation::kVal, "VAL: 80-bit pattern and value"},
        {"vall", Operation::kVall, "VALL: 32-bit integer"},
        {"valf", Operation::kValf, "VALF: 32-bit float"},
        {"val64", Operation::kVal64, "VAL64: 64-bit integer"},
        {"vorn", Operation::kVorn, "Vorn: 32-bit integer of a zero-terminated text"},
    };
    std::vector<std::pair<CLI::App*, Operation>> subcommands;
    for (const Named& n : conversions) {
        CLI::App* sub = app.add_subcommand(n.name, n.help)->fallthrough();
        sub->add_option("TEXT", texts, "texts to convert")->required();
        subcommands.emplace_back(sub, n.operation);
    }
    std::string se, m, digits = "15", blank = "keep";
    CLI::App* str = app.add_subcommand("str", "NumToText of an 80-bit value");
    str->add_option("SEEE", se, "sign and exponent, 4 hex digits")->required();
    str->add_option("MMMMMMMMMMMMMMMM", m, "significand, 16 hex digits")->required();
    str->add_option("N", digits, "digit count (default 15)");
    str->add_option("BLANK", blank, "keep (default) or drop")
        ->check(CLI::IsMember({"keep", "drop"}));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "valconv: " << e.what() << "\n";
        return 2;
    }

    if (batch) {
        if (!app.get_subcommands().empty()) {
            err << "valconv: --batch takes no operation\n";
            return 2;
        }
        platform::UseBinaryStandardStreams();
        return RunBatch(stdin, stdout, platform::StandardInputIsTerminal());
    }
    if (app.get_subcommands().empty()) {
        out << app.help();
        return 0;
    }

    if (str->parsed()) {
        x87::Bits bits;
        std::int32_t n;
        if (!ParsePattern(se, m, bits)) {
            err << "valconv: bad pattern: give 4 and 16 hex digits, e.g. 400D DA6E000000000000\n";
            return 2;
        }
        if (!ParseInt32(digits, n)) {
            err << "valconv: bad digit count: " << digits << "\n";
            return 2;
        }
        out << "str " << FormatPattern(bits) << " " << n << " " << blank << ": "
            << QuoteBytes(NumToTextString(bits, n, blank == "keep")) << "\n";
        return 0;
    }

    // Every text is read before any result is written: a bad one gives only its error.
    std::vector<std::string> inputs;
    for (const std::string& text : texts) {
        std::string bytes = text;
        if (hex && !ParseHexBytes(text, bytes)) {
            err << "valconv: bad hex bytes: " << text << "\n";
            return 2;
        }
        inputs.push_back(bytes);
    }
    BatchState state;
    for (const auto& [sub, operation] : subcommands) {
        if (!sub->parsed()) continue;
        for (const std::string& bytes : inputs) {
            out << sub->get_name() << " " << QuoteBytes(bytes) << ": "
                << Result(operation, bytes, state) << "\n";
        }
    }
    return 0;
}
