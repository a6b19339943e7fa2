#include "batch.h"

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

} // namespace

bool BatchLine(std::string_view line, BatchState& state, std::string& out) {
    std::string_view rest = line;
    const OperationRow* operation = FindOperation(NextField(rest));
    if (operation == nullptr) return Error(out, "unknown operation");
    Arguments& a = state.arguments;
    if (operation->readsText) {
        if (!ParseHexBytes(rest, a.bytes)) return Error(out, "bad hex bytes");
    } else {
        const std::string_view se = NextField(rest), m = NextField(rest), n = NextField(rest);
        const std::string_view blank = NextField(rest);
        if (!rest.empty()) return Error(out, "str takes four fields");
        switch (ParseStrFields(se, m, n, blank, a)) {
        case StrError::kPattern:
            return Error(out, "bad pattern (4 and 16 hex digits)");
        case StrError::kDigits:
            return Error(out, "bad digit count");
        case StrError::kBlank:
            return Error(out, "blank setting is keep or drop");
        case StrError::kNone:
            break;
        }
    }
    out = operation->batch(a);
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
