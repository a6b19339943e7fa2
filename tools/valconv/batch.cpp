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
    out.clear();
    operation->batch(a, out);
    return true;
}

namespace {

// One line in, one line out, with the output gathered in `pending`.
bool AnswerLine(std::string_view line, BatchState& state, std::string& result,
                std::string& pending) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // a CR LF line end
    const bool ok = BatchLine(line, state, result);
    pending += result;
    pending += '\n';
    return ok;
}

} // namespace

int RunBatch(std::FILE* in, std::FILE* out, bool flushEachLine) {
    BatchState state;
    std::string line, result, pending;
    int exitCode = 0;
    if (flushEachLine) {
        // Someone at a terminal: every answer as soon as its line is complete.
        for (int ch = 0; ch != EOF;) {
            line.clear();
            while ((ch = std::getc(in)) != EOF && ch != '\n') line.push_back(static_cast<char>(ch));
            if (ch == EOF && line.empty()) break;
            pending.clear();
            if (!AnswerLine(line, state, result, pending)) exitCode = 1;
            std::fwrite(pending.data(), 1, pending.size(), out);
            std::fflush(out);
        }
        return exitCode;
    }
    // A file or a pipe: large reads, lines cut out of the buffer in place, output in large
    // writes.
    constexpr std::size_t kChunk = 1 << 16;
    std::string buffer;
    std::size_t start = 0;
    for (;;) {
        const std::size_t kept = buffer.size() - start;
        buffer.erase(0, start);
        start = 0;
        buffer.resize(kept + kChunk);
        const std::size_t got = std::fread(buffer.data() + kept, 1, kChunk, in);
        buffer.resize(kept + got);
        std::size_t end;
        while ((end = buffer.find('\n', start)) != std::string::npos) {
            if (!AnswerLine(std::string_view(buffer).substr(start, end - start), state, result,
                            pending)) {
                exitCode = 1;
            }
            start = end + 1;
        }
        if (pending.size() >= kChunk) {
            std::fwrite(pending.data(), 1, pending.size(), out);
            pending.clear();
        }
        if (got == 0) break;
    }
    if (start < buffer.size()) { // a last line without its line end
        if (!AnswerLine(std::string_view(buffer).substr(start), state, result, pending)) {
            exitCode = 1;
        }
    }
    std::fwrite(pending.data(), 1, pending.size(), out);
    std::fflush(out);
    return exitCode;
}
