// A corpus file: one text a line, read as a stream. Its memory is the texts a run times, not the
// file: a file of more than kCorpusFileTexts texts is timed on a sample of that many, drawn with
// the run's seed, so a run takes the time it is given whatever the file's size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corpus.h"

namespace lab {

// As many as a built-in corpus: more than a predictor learns, and a cold block a round can
// visit.
inline constexpr std::size_t kCorpusFileTexts = kCorpusTexts;
// A longer line is refused rather than held.
inline constexpr std::size_t kMaxLineBytes = 1 << 20;

struct CorpusFile {
    std::vector<Input> inputs; // the texts timed, in the file's order
    std::uint64_t texts = 0;   // the file's texts (its lines that are not blank)
    bool Sampled() const { return texts > inputs.size(); }
};

// Reads `path`: blank lines (nothing but spaces and tabs) and the last line's end are skipped,
// "\r\n" is a line end, and every other line is a text, its blanks kept (ClassifyText). false,
// with `why` completing "corpus PATH ...", for a folder, a file that cannot be opened or read to
// its end, one without a text, a line longer than kMaxLineBytes, or a line of no kind (named
// with its number, shown as ShownName does).
bool ReadCorpusFile(const std::string& path, std::uint64_t seed, CorpusFile& corpus,
                    std::string& why);

// The texts one a line, as ReadCorpusFile reads them back: the sample a parent hands its
// workers.
std::string CorpusFileText(const std::vector<Input>& inputs);

} // namespace lab
