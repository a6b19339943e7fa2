#include "cli.h"

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "batch.h"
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
    "  --batch                  the line protocol on standard input (see README)\n"
    "  --version                the version\n";

} // namespace

int RunValconv(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{kDescription, "valconv"};
    app.get_formatter()->column_width(26);
    bool hex = false, batch = false;
    app.add_flag("--hex", hex, "each TEXT is hex digits, two per byte");
    app.add_flag("--batch", batch, "read the line protocol from standard input");
    app.require_subcommand(0, 1);

    bool showVersion = false;
    app.add_flag("--version", showVersion, "print the version");

    // One subcommand per row of the operation table.
    std::vector<std::string> texts;
    std::string se, m, digits = "15", blank = "keep";
    std::vector<std::pair<CLI::App*, const OperationRow*>> subcommands;
    for (const OperationRow& row : kOperations) {
        CLI::App* sub = app.add_subcommand(row.name, row.help);
        if (row.readsText) {
            sub->fallthrough();
            sub->add_option("TEXT", texts, "texts to convert")->required();
        } else {
            sub->add_option("SEEE", se, "sign and exponent, 4 hex digits")->required();
            sub->add_option("MMMMMMMMMMMMMMMM", m, "significand, 16 hex digits")->required();
            sub->add_option("N", digits, "digit count (default 15)");
            sub->add_option("BLANK", blank, "keep (default) or drop")
                ->check(CLI::IsMember({"keep", "drop"}));
        }
        subcommands.emplace_back(sub, &row);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "valconv: " << e.what() << "\n";
        return 2;
    }

    if (showVersion) {
        out << "valconv " << valbench::version() << "\n";
        return 0;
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

    for (const auto& [sub, row] : subcommands) {
        if (!sub->parsed() || row->readsText) continue;
        Arguments a;
        switch (ParseStrFields(se, m, digits, blank, a)) {
        case StrError::kPattern:
            err << "valconv: bad pattern: give 4 and 16 hex digits, e.g. 400D DA6E000000000000\n";
            return 2;
        case StrError::kDigits:
            err << "valconv: bad digit count: " << digits << "\n";
            return 2;
        case StrError::kBlank: // the option's own check has refused it already
        case StrError::kNone:
            break;
        }
        out << row->name << " " << FormatPattern(a.bits) << " " << a.digits << " " << blank << ": "
            << row->shown(a) << "\n";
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
    Arguments a;
    for (const auto& [sub, row] : subcommands) {
        if (!sub->parsed()) continue;
        for (const std::string& bytes : inputs) {
            a.bytes = bytes;
            out << row->name << " " << QuoteBytes(bytes) << ": " << row->shown(a) << "\n";
        }
    }
    return 0;
}
