/*
 * Splits the command line in two: CLI11 parses the options and the operation's name, and whatever
 * follows goes unparsed to the row found in the operation table. Text operations turn each
 * argument into bytes and print one line per text through the row's `shown` function, while `str`
 * has its fields checked and printed by RunStr. With --batch, control passes to RunBatch on the C
 * streams instead. Results written to `out` end in Finish, which turns a failed flush into an exit
 * code, and refusals end in Usage.
 */
#include "cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "batch.h"
#include "platform/console.h"
#include "tools/cli/words.h"

using namespace valbench;

namespace {

// Printed for --help and for a run without an operation, in place of the help CLI11 would build
// from the flags and subcommands.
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
    "\n"
    "Options come before the operation. Every argument after it is a TEXT (or a field of str),\n"
    "whatever it begins with: valconv val -.5 '-&HFF' -- reads three texts.\n"
    "\n"
    "  --hex                    each TEXT is its bytes as hex digits, for zero bytes, CR and\n"
    "                           bytes from 128 up: valconv --hex val 0D35\n"
    "  --batch                  the line protocol on standard input (valconv --batch < FILE;\n"
    "                           see valconv(1)); its lines always give the bytes in hex, so it\n"
    "                           takes no --hex\n"
    "  -V, --version            the version\n"
    "  -h, --help               this text\n"
    "\n"
    "Results that look like faults and are the run-time's rules:\n"
    "  val 1E4933   2^127 (407E 8000000000000000): what VAL gives for a value beyond its range\n"
    "  valf 0.1     1: VALF counts a digit after the point only once the value is not zero\n"
    "  val abc      0: a text that holds no number reads as zero\n";

constexpr int kUsageError = 2;
// main.cpp compares the returned code with a literal 74 to avoid reporting the same failure twice,
// so the two must change together.
constexpr int kOutputError = 74; // EX_IOERR

// The first argument that is not an option names the operation; the options are flags, none
// takes a value, so nothing after an option can be mistaken for one.
int OperationIndex(int argc, const char* const* argv) {
    // Starts at 1 to skip the program's name. An empty argument does not begin with '-', so it
    // counts as the operation and is refused later as unknown.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') return i;
    }
    // argc stands for "no operation", which the callers test for.
    return argc;
}

int Usage(std::ostream& err, const std::string& what) {
    err << "valconv: " << what << "\n";
    return kUsageError;
}

// What was written must have reached `out`: a failed write is a failure, not a quiet success.
int Finish(std::ostream& out, std::ostream& err, int code) {
    // Cleared first because a stream that had already failed may do no system call in flush, and
    // an old errno would then be reported as the reason.
    errno = 0;
    if (out.flush()) return code;
    const int error = errno;
    err << "valconv: cannot write the output";
    if (error != 0) err << ": " << std::strerror(error);
    err << "\n";
    return kOutputError;
}

// Handles the one row that reads no TEXT. The two pattern fields are required; the count and the
// blank setting have defaults.
int RunStr(const OperationRow& row, const std::vector<std::string>& fields, std::ostream& out,
           std::ostream& err) {
    if (fields.size() < 2 || fields.size() > 4) {
        return Usage(err, "str takes SEEE MMMMMMMMMMMMMMMM [N] [keep|drop]");
    }
    // The default is made into text so that it takes the same path through ParseStrFields as a
    // typed count.
    const std::string digits =
        fields.size() > 2 ? fields[2] : std::to_string(valbench::report_digits);
    const std::string blank = fields.size() > 3 ? fields[3] : "keep";
    Arguments a;
    switch (ParseStrFields(fields[0], fields[1], digits, blank, a)) {
    case StrError::kPattern:
        return Usage(err, "bad pattern: give 4 and 16 hex digits, e.g. 400D DA6E000000000000");
    case StrError::kDigits:
        return Usage(err, "bad digit count: " + digits);
    case StrError::kBlank:
        return Usage(err, "bad blank setting: " + blank + " (keep or drop)");
    case StrError::kNone:
        break;
    }
    // Echoes the values as parsed, not as typed: a count given as +07 is shown as 7, and the
    // pattern comes out in upper case.
    out << row.name << " " << FormatPattern(a.bits) << " " << a.digits << " " << blank << ": "
        << row.shown(a) << "\n";
    return Finish(out, err, 0);
}

} // namespace

int RunValconv(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{kDescription, "valconv"};
    app.get_formatter()->column_width(26);
    bool hex = false, batch = false, showVersion = false;
    app.add_flag("--hex", hex, "each TEXT is hex digits, two per byte");
    app.add_flag("--batch", batch, "read the line protocol from standard input");
    app.add_flag("-V,--version", showVersion, "print the version");
    // Registering each row makes CLI11 accept its name, so a new row in the table needs no change
    // here.
    for (const OperationRow& row : kOperations) app.add_subcommand(row.name, row.help);
    // Zero is allowed because --version, --batch and a bare call name no operation.
    app.require_subcommand(0, 1);

    // CLI11 sees the options and the operation's name; the rest is the operation's own.
    const int operation = OperationIndex(argc, argv);
    // Counts the arguments up to and including the name. For `valconv --hex val -5`, operation is
    // 2 and parsed is 3, so CLI11 never sees -5 and cannot take it for an option.
    const int parsed = operation < argc ? operation + 1 : argc;
    try {
        app.parse(parsed, argv);
    } catch (const CLI::CallForHelp&) {
        out << kDescription;
        return Finish(out, err, 0);
    } catch (const CLI::ParseError& e) {
        // The operation's name is the one thing CLI11 would call an unexpected argument.
        if (operation < argc && FindOperation(argv[operation]) == nullptr) {
            // In `valconv --batch lines.txt` the file name stands where an operation would, so the
            // message shows the redirection instead of calling it unknown.
            if (batch) {
                return Usage(err, "--batch reads standard input, not a file: valconv --batch < " +
                                      std::string(argv[operation]));
            }
            return Usage(err, "unknown operation '" + std::string(argv[operation]) +
                                  "' (val, vall, valf, val64, vorn or str; valconv --help)");
        }
        return Usage(err, cli::Refusal(app, e, parsed, argv));
    }

    // Tested before --batch and the operation, so --version wins when they are given together.
    if (showVersion) {
        out << "valconv " << valbench::version() << "\n";
        return Finish(out, err, 0);
    }
    if (batch) {
        // A known operation name gets past CLI11, so the combination has to be refused here.
        if (operation < argc) return Usage(err, "--batch takes no operation");
        if (hex) return Usage(err, "--batch lines always give their bytes in hex: drop --hex");
        // Must come before RunBatch touches the streams. RunBatch's result is returned as it is,
        // without Finish, because the batch writes to stdout and not to `out`.
        platform::UseBinaryStandardStreams();
        return RunBatch(stdin, stdout, platform::StandardInputIsTerminal(), err);
    }
    if (operation == argc) {
        out << kDescription;
        return Finish(out, err, 0);
    }

    // The subcommands were registered from this same table, and an unknown name has already
    // returned from the catch above, so the lookup finds a row.
    const OperationRow& row = *FindOperation(argv[operation]);
    const std::vector<std::string> arguments(argv + operation + 1, argv + argc);
    if (!row.readsText) return RunStr(row, arguments, out, err);
    // An empty TEXT, as in `valconv val ''`, still counts as an argument and is converted.
    if (arguments.empty()) return Usage(err, std::string(row.name) + " needs a TEXT");

    // Every text is read before any result is written: a bad one gives only its error.
    std::vector<std::string> inputs;
    for (const std::string& text : arguments) {
        std::string bytes = text;
        // The message quotes `text`, since ParseHexBytes empties `bytes` when it refuses. With
        // --hex, 0D35 becomes a carriage return and the digit 5.
        if (hex && !ParseHexBytes(text, bytes)) return Usage(err, "bad hex bytes: " + text);
        inputs.push_back(bytes);
    }
    // One object serves all texts: the text rows read nothing but `bytes`, so the other fields can
    // keep their defaults.
    Arguments a;
    for (const std::string& bytes : inputs) {
        a.bytes = bytes;
        out << row.name << " " << QuoteBytes(bytes) << ": " << row.shown(a) << "\n";
    }
    return Finish(out, err, 0);
}
