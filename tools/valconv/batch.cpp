#include "batch.h"

#include <cerrno>
#include <cstring>

using namespace valbench;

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
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    std::string_view rest = line;
    const OperationRow* operation = FindOperation(NextField(rest));
    if (operation == nullptr) return Error(out, "unknown operation");
    Arguments& a = state.arguments;
    if (operation->readsText) {
        if (!ParseHexBytes(rest, a.bytes)) return Error(out, "bad hex bytes");
    } else {
        // As on the command line: the digit count and the blank setting may be left out.
        const std::string_view se = NextField(rest), m = NextField(rest);
        std::string_view n = NextField(rest), blank = NextField(rest);
        if (!rest.empty()) return Error(out, "str takes at most four fields");
        const std::string reportDigits = std::to_string(valbench::report_digits);
        if (n.empty()) n = reportDigits;
        if (blank.empty()) blank = "keep";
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

constexpr int kOutputError = 74; // EX_IOERR
constexpr const char* kTooLong = "error: line too long";

// The answers so far, and whether everything read and written so far went well.
class Answers {
  public:
    Answers(std::FILE* out, std::ostream& err) : out_(out), err_(err) {}

    void Line(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // a CR LF line end
        if (!BatchLine(line, state_, result_)) malformed_ = true;
        pending_ += result_;
        pending_ += '\n';
    }
    void TooLong() {
        malformed_ = true;
        pending_ += kTooLong;
        pending_ += '\n';
    }
    std::size_t PendingBytes() const { return pending_.size(); }

    // Writes what is pending (and flushes, when asked); false once a write has failed.
    bool Write(bool flush) {
        if (failed_) return false;
        errno = 0;
        if (std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size() ||
            (flush && std::fflush(out_) != 0) || std::ferror(out_)) {
            Fail("cannot write the answers", errno);
        }
        pending_.clear();
        return !failed_;
    }
    void ReadFailed(int error) { Fail("cannot read the input", error); }

    int ExitCode() const { return failed_ ? kOutputError : malformed_ ? 1 : 0; }

  private:
    void Fail(const char* what, int error) {
        failed_ = true;
        err_ << "valconv: " << what;
        if (error != 0) err_ << ": " << std::strerror(error);
        err_ << "\n";
    }

    std::FILE* out_;
    std::ostream& err_;
    BatchState state_;
    std::string result_, pending_;
    bool malformed_ = false, failed_ = false;
};

// Someone at a terminal: every answer as soon as its line is complete.
int RunByLine(std::FILE* in, Answers& answers, std::size_t maxLine) {
    std::string line;
    for (int ch = 0; ch != EOF;) {
        line.clear();
        bool tooLong = false;
        errno = 0;
        while ((ch = std::getc(in)) != EOF && ch != '\n') {
            if (line.size() < maxLine) {
                line.push_back(static_cast<char>(ch));
            } else {
                tooLong = true;
            }
        }
        if (ch == EOF && std::ferror(in)) {
            const int error = errno;
            answers.Write(true); // the answers so far stand
            answers.ReadFailed(error);
            break;
        }
        if (ch == EOF && line.empty() && !tooLong) break;
        if (tooLong) {
            answers.TooLong();
        } else {
            answers.Line(line);
        }
        if (!answers.Write(true)) break;
    }
    return answers.ExitCode();
}

// A file or a pipe: large reads, lines cut out of the buffer in place, output in large writes.
int RunByChunk(std::FILE* in, Answers& answers, std::size_t maxLine) {
    constexpr std::size_t kChunk = 1 << 16;
    std::string buffer;
    std::size_t start = 0;
    bool skipping = false; // inside a line too long to hold: its bytes are dropped
    for (;;) {
        const std::size_t kept = buffer.size() - start;
        buffer.erase(0, start);
        start = 0;
        buffer.resize(kept + kChunk);
        errno = 0;
        const std::size_t got = std::fread(buffer.data() + kept, 1, kChunk, in);
        const int readError = errno;
        buffer.resize(kept + got);
        std::size_t end;
        while ((end = buffer.find('\n', start)) != std::string::npos) {
            if (skipping) {
                answers.TooLong();
                skipping = false;
            } else if (end - start > maxLine) {
                answers.TooLong();
            } else {
                answers.Line(std::string_view(buffer).substr(start, end - start));
            }
            start = end + 1;
        }
        if (skipping || buffer.size() - start > maxLine) { // no line end yet, and too long
            skipping = true;
            start = buffer.size();
        }
        if (got == 0 && std::ferror(in)) {
            answers.Write(true);
            answers.ReadFailed(readError);
            return answers.ExitCode();
        }
        if (answers.PendingBytes() >= kChunk && !answers.Write(false)) return answers.ExitCode();
        if (got == 0) break;
    }
    if (skipping) {
        answers.TooLong();
    } else if (start < buffer.size()) { // a last line without its line end
        answers.Line(std::string_view(buffer).substr(start));
    }
    answers.Write(true);
    return answers.ExitCode();
}

} // namespace

int RunBatch(std::FILE* in, std::FILE* out, bool flushEachLine, std::ostream& err,
             std::size_t maxLine) {
    Answers answers(out, err);
    return flushEachLine ? RunByLine(in, answers, maxLine) : RunByChunk(in, answers, maxLine);
}
