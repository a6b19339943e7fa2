// The lab's inputs held the ways the subjects read them.
#pragma once

#include <cstdint>
#include <vector>

#include "corpus.h"
#include "runtime/text.h"

namespace lab {

// One input: a DynString in the run-time's layout, and a zero-terminated text with its length.
struct LabText {
    valbench::DynString text;
    const char* begin;
    const char* end;
};

// The texts of a list of inputs. Owns their storage; the texts stay valid while it lives.
class LabTexts {
  public:
    explicit LabTexts(const std::vector<Input>& inputs);
    LabTexts(const LabTexts&) = delete;
    LabTexts& operator=(const LabTexts&) = delete;
    const std::vector<LabText>& texts() const { return texts_; }

  private:
    std::vector<std::vector<std::uint32_t>> storage_;
    std::vector<LabText> texts_;
};

// The text goes through one stack that lives as long as the lab, as the benchmark's texts go
// through BenchMain's: every call leaves it empty again.
inline valbench::TempStack gLabStack{};

} // namespace lab
