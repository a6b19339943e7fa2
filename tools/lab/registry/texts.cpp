/*
 * Copies each input into its own block in storage_ and records where its bytes start and end;
 * LabText entries point into those blocks rather than owning them.
 */
#include "texts.h"

#include "runtime/text_block.h"

using namespace valbench;

namespace lab {

LabTexts::LabTexts(const std::vector<Input>& inputs) {
    storage_.reserve(inputs.size());
    texts_.reserve(inputs.size());
    for (const Input& in : inputs) {
        // The bytes of the block double as the zero-terminated text.
        std::vector<std::uint32_t>& block = storage_.emplace_back(TextBlockWords(in.text.size()));
        const char* bytes = LayOutTextBlock(block.data(), in.text);
        // An empty input gets handle 0.
        texts_.push_back(
            LabText{DynString{in.text.empty() ? 0 : reinterpret_cast<HandleWord>(bytes)}, bytes,
                    bytes + in.text.size()});
    }
}

} // namespace lab
