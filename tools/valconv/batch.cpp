#include "batch.h"

#include <bit>
#include <cinttypes>

#include "convert/counted_text.h"

namespace {

bool Error(std::string& out, std::string_view reason) {
    out = "error: ";
    out += reason;
    return false;
}

// The next field separated by single blanks; `rest` moves past it.
std::string_view NextField(std::string_view& rest) {
    const std::size_t blank = rest.find(' ');
    std::string_view field = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    return field;
}

bool StrLine(std::string_view rest, std::string& out) {
    const std::string_view se = NextField(rest), m = NextField(rest), n = NextField(rest);
    const std::string_view blank = NextField(rest);
    if (!rest.empty()) return Error(out, "str takes four fields");
    x87::Bits bits;
    if (!ParsePattern(se, m, bits)) return Error(out, "bad pattern (4 and 16 hex digits)");
    std::int32_t digits;
    if (!ParseInt32(n, digits)) return Error(out, "bad digit count");
    if (blank != "keep" && blank != "drop") return Error(out, "blank setting is keep or drop");
    out = NumToTextString(bits, digits, blank == "keep");
    return true;
}

} // namespace

bool BatchLine(std::string_view line, BatchState& state, std::string& out) {
    std::string_view rest = line;
    const std::string_view name = NextField(rest);
    Operation operation;
    if (!ParseOperation(name, operation)) return Error(out, "unknown operation");
    if (operation == Operation::kStr) return StrLine(rest, out);

    if (!ParseHexBytes(rest, state.bytes)) return Error(out, "bad hex bytes");
    const DynString text = state.text.Set(state.bytes);
    char number[32];
    switch (operation) {
    case Operation::kVal:
        out = FormatPattern(ValPattern(text));
        return true;
    case Operation::kVall:
        std::snprintf(number, sizeof number, "%" PRId32, VALL(text));
        break;
    case Operation::kValf:
        std::snprintf(number, sizeof number, "%08" PRIX32,
                      std::bit_cast<std::uint32_t>(VALF(text)));
        break;
    case Operation::kVal64:
        std::snprintf(number, sizeof number, "%" PRId64, VAL64(text));
        break;
    case Operation::kVorn:
        std::snprintf(number, sizeof number, "%" PRId32, VornOfBytes(state.bytes, state.scratch));
        break;
    case Operation::kStr:
        break;
    }
    out = number;
    return true;
}

int RunBatch(std::FILE* in, std::FILE* out, bool flushEachLine) {
    BatchState state;
    std::string line, result;
    int exitCode = 0;
    for (;;) {
        line.clear();
        int ch;
        while ((ch = std::getc(in)) != EOF && ch != '\n') line.push_back(static_cast<char>(ch));
        if (ch == EOF && line.empty()) break;
        if (!line.empty() && line.back() == '\r') line.pop_back(); // a CR LF line end
        if (!BatchLine(line, state, result)) exitCode = 1;
        result.push_back('\n');
        std::fwrite(result.data(), 1, result.size(), out);
        if (flushEachLine) std::fflush(out);
        if (ch == EOF) break;
    }
    std::fflush(out);
    return exitCode;
}
