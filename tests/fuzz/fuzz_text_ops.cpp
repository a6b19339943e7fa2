// A tiny interpreter over text operations (pushes, assignments, concatenations, lengths, copies
// into a ZBuf16, pops) with allocations failing where the input says. A shadow model in
// std::string checks every text, and at the end every block must have been given back.
#include <string>

#include "fuzz_support.h"
#include "platform/fault_hooks.h"

using namespace valbench;

namespace {

constexpr int kVariables = 3;
constexpr std::size_t kLargestText = 1024;
constexpr TextLiteral kLiteral{"lit\0eral"};

struct Slot {
    std::string shadow;
    int borrowedVariable; // -1: a literal or an owned text
};

std::string Contents(HandleWord word) {
    return std::string(TextBytes(word));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureStandingControlWord();
    const std::int64_t liveBefore = platform::ReadTextStorageCounters().live;
    DynString variables[kVariables];
    std::string shadows[kVariables];
    TempStack s{};
    std::vector<Slot> model;
    int fillByte = 0;

    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const int op = data[i] % 10;
        const int arg = data[i + 1];
        const int v = arg % kVariables;
        s.error = 0;
        switch (op) {
        case 0: // a variable, borrowed
            if (s.depth < kTempStackDepth) {
                PushBorrowed(s, variables[v]);
                model.push_back({shadows[v], v});
            }
            break;
        case 1: // the literal, borrowed
            if (s.depth < kTempStackDepth) {
                PushBorrowed(s, kLiteral);
                model.push_back({std::string("lit\0eral", 8), -1});
            }
            break;
        case 2: { // a new owned text of arg % 20 bytes
            if (s.depth >= kTempStackDepth) break;
            const std::int32_t n = arg % 20;
            const HandleWord block = TextAlloc(s, n);
            std::string shadow;
            if (block != 0) {
                for (std::int32_t k = 0; k < n; ++k) {
                    reinterpret_cast<char*>(block)[k] = static_cast<char>(fillByte);
                    shadow += static_cast<char>(fillByte++);
                }
            }
            PushOwned(s, block);
            model.push_back({shadow, -1});
            break;
        }
        case 3:
            if (s.depth < kTempStackDepth) {
                PushEmpty(s);
                model.push_back({"", -1});
            }
            break;
        case 4: { // assign the top into a variable no borrowed slot refers to
            if (s.depth == 0) break;
            bool borrowed = false;
            for (const Slot& slot : model) borrowed = borrowed || slot.borrowedVariable == v;
            if (borrowed) break;
            const std::string shadow = model.back().shadow;
            model.pop_back();
            TextAssign(s, variables[v]);
            shadows[v] = s.error == kOutOfMemoryError ? "" : shadow;
            FUZZ_CHECK(Contents(variables[v].word) == shadows[v]);
            break;
        }
        case 5: { // concatenate the top two
            if (s.depth < 2) break;
            // Doubling a text at every step is the input's doing, not a fault: stay small.
            if (model[model.size() - 1].shadow.size() + model[model.size() - 2].shadow.size() >
                kLargestText) {
                break;
            }
            const std::string right = model.back().shadow;
            model.pop_back();
            const std::string left = model.back().shadow;
            model.pop_back();
            if (TextConcat(s)) {
                FUZZ_CHECK(s.error == 0);
                model.push_back({left + right, -1});
                FUZZ_CHECK(Contents(TopWord(s)) == model.back().shadow);
            } else { // the statement is abandoned: nothing is left on the stack
                FUZZ_CHECK(s.error == kOutOfMemoryError);
                model.clear();
            }
            break;
        }
        case 6: // length of the top
            if (s.depth == 0) break;
            FUZZ_CHECK(TextLength(s) == static_cast<std::int32_t>(model.back().shadow.size()));
            model.pop_back();
            break;
        case 7: { // copy the top into a ZBuf16 of size arg % 17
            if (s.depth == 0) break;
            ZBuf16 buffer;
            std::memset(buffer.bytes, 0x5A, sizeof buffer.bytes);
            const std::int32_t bufferSize = 1 + arg % 16;
            const std::string shadow = model.back().shadow;
            model.pop_back();
            TextToZBuf(s, buffer.bytes, bufferSize);
            const std::string expected =
                shadow.substr(0, static_cast<std::size_t>(bufferSize - 1)).c_str();
            FUZZ_CHECK(std::string(buffer.bytes) == expected);
            for (std::size_t k = expected.size() + 1; k < sizeof buffer.bytes; ++k) {
                FUZZ_CHECK(buffer.bytes[k] == 0x5A);
            }
            break;
        }
        case 8:
            if (s.depth == 0) break;
            PopRelease(s);
            model.pop_back();
            break;
        case 9: // the next few allocations: one of them fails
            platform::ArmTextStorageFailure(1 + arg % 4);
            break;
        }
        FUZZ_CHECK(s.depth == static_cast<std::int32_t>(model.size()));
    }
    platform::ArmTextStorageFailure(0);
    while (s.depth > 0) PopRelease(s);
    for (DynString& variable : variables) TextRelease(variable);
    FUZZ_CHECK(platform::ReadTextStorageCounters().live == liveBefore);
    return 0;
}
