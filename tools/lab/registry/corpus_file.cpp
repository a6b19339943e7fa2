/*
 * Streams a file of texts through a fixed buffer, cuts it into lines, checks the kind of each text
 * and keeps a bounded random sample. Kept texts carry their line numbers until the end of the
 * file, when they are put back in file order and classified in full. A failure returns before any
 * input is added, though the count of texts may already have grown.
 */
#include "corpus_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "tools/lab/stats/random.h"

namespace lab {

namespace {

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool ReadCorpusFile(const std::string& path, std::uint64_t seed, CorpusFile& corpus,
                    std::string& why) {
    std::error_code ignored;
    // The error_code overload does not throw; a path it cannot examine goes on to fopen, which
    // reports the failure.
    if (std::filesystem::is_directory(path, ignored)) {
        why = "is a folder, not a file of texts";
        return false;
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        why = "cannot be opened";
        return false;
    }
    // A uniform sample of the texts, one pass (reservoir sampling): text n (from 0) takes a
    // slot with chance kCorpusFileTexts / (n + 1). Each keeps its line number, for the order.
    std::vector<std::pair<std::uint64_t, std::string>> kept;
    SplitMix64 random{seed ^ SeedOf("corpus file")};
    std::uint64_t lineNumber = 0;
    // A line is read where it lies in the buffer; only one that runs past the buffer's end is
    // gathered here, and only a kept one is copied.
    std::string carried;
    auto take = [&](std::string_view line) {
        ++lineNumber;
        // This comes before the blank test, so a line holding only "\r\n" counts as blank.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (IsBlankLine(line)) return true;
        if (KindOfText(line) == InputKind::kOther) {
            why = "line " + std::to_string(lineNumber) + ": \"" + ShownName(line) +
                  "\" is of no kind the lab can check; a text must be " + KindsHelp();
            return false;
        }
        // The count continues from what the caller passes in, so `corpus` must arrive fresh for
        // the sampling odds to hold.
        const std::uint64_t n = corpus.texts++;
        if (kept.size() < kCorpusFileTexts) {
            kept.emplace_back(lineNumber, line);
        } else {
            // With 16384 slots full, text n = 16384 draws from 0 to 16384: only a draw of 16384
            // drops it.
            const std::uint64_t slot = random.Next() % (n + 1);
            if (slot < kCorpusFileTexts)
                kept[static_cast<std::size_t>(slot)] = {lineNumber, std::string(line)};
        }
        return true;
    };
    auto tooLong = [&] {
        // `take` has not counted this line yet, hence the + 1.
        why = "line " + std::to_string(lineNumber + 1) + " is longer than " +
              std::to_string(kMaxLineBytes) + " bytes";
        return false;
    };
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        const char* at = buffer;
        const char* const end = buffer + got;
        while (at < end) {
            const char* next = static_cast<const char*>(std::memchr(at, '\n', end - at));
            const std::size_t piece = static_cast<std::size_t>((next ? next : end) - at);
            // Tested before appending, so `carried` never outgrows the limit.
            if (carried.size() + piece > kMaxLineBytes) return tooLong();
            if (next == nullptr) {
                carried.append(at, piece);
                break;
            }
            bool taken;
            if (carried.empty()) {
                taken = take(std::string_view(at, piece));
            } else {
                carried.append(at, piece);
                taken = take(carried);
                // Cleared only after `take`, whose view points into it.
                carried.clear();
            }
            if (!taken) return false;
            at = next + 1;
        }
    }
    // fread gives 0 for an error as well as the end; testing first keeps a cut-off line from
    // passing as the last text.
    if (std::ferror(file.get())) {
        why = "cannot be read";
        return false;
    }
    if (!carried.empty() && !take(carried)) return false; // a last line without its end
    if (corpus.texts == 0) {
        why = "holds no text";
        return false;
    }
    // Replacements leave the slots out of file order; line numbers are unique, so they alone
    // decide.
    std::sort(kept.begin(), kept.end());
    corpus.inputs.reserve(kept.size());
    for (auto& [number, text] : kept) corpus.inputs.push_back(ClassifyText(text));
    return true;
}

// A sample never exceeds kCorpusFileTexts lines, so reading it back keeps them all, whatever the
// seed.
std::string CorpusFileText(const std::vector<Input>& inputs) {
    std::string text;
    for (const Input& in : inputs) text += in.text + "\n";
    return text;
}

} // namespace lab
