#include "text.h"

#include <cstring>

#include "platform/services.h"

namespace valbench {

namespace {

void RecordOutOfMemory(TempStack& stack) {
    stack.error = kOutOfMemoryError;
}

} // namespace

HandleWord TextAlloc(TempStack& stack, std::int32_t n) {
    if (n == 0) return 0;
    char* block =
        n > 0 ? platform::SysAllocStringByteLen(nullptr, static_cast<std::uint32_t>(n)) : nullptr;
    if (block == nullptr) {
        RecordOutOfMemory(stack);
        return 0;
    }
    auto word = reinterpret_cast<HandleWord>(block);
    assert((word & kBorrowedMark) == 0);
    return word;
}

void FreeBlock(HandleWord word) {
    platform::SysFreeString(reinterpret_cast<char*>(word));
}

void TextAssign(TempStack& stack, DynString& destination) {
    HandleWord word = PopWord(stack);
    HandleWord previous = destination.word;

    if ((word & kBorrowedMark) == 0) { // owned: move the block in
        destination.word = word;
        TextRelease(previous);
        return;
    }
    if ((word & ~kBorrowedMark) == 0) { // borrowed empty text
        destination.word = 0;
        TextRelease(previous);
        return;
    }

    TextView source = ReadWord(word);
    if (previous != 0 && ReadWord(previous).count == source.count) {
        // Same count: reuse the block in place. memmove, because assigning a variable to itself
        // copies a block onto itself.
        std::memmove(reinterpret_cast<void*>(previous), source.data,
                     static_cast<std::size_t>(source.count));
        return;
    }

    // A literal may have count 0: then TextAlloc gives the empty text and nothing is copied.
    HandleWord block = TextAlloc(stack, source.count);
    if (block != 0) {
        std::memcpy(reinterpret_cast<void*>(block), source.data,
                    static_cast<std::size_t>(source.count));
    }
    destination.word = block; // empty after a failed allocation
    TextRelease(previous);
}

bool TextConcat(TempStack& stack) {
    assert(stack.depth >= 2);
    HandleWord rightWord = stack.slots[stack.depth - 1];
    HandleWord leftWord = stack.slots[stack.depth - 2];
    TextView right = ReadWord(rightWord);
    TextView left = ReadWord(leftWord);

    // The sum is a signed 32-bit count: 2^31 bytes or more arrive as a negative request and fail.
    auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(left.count) +
                                         static_cast<std::uint32_t>(right.count));
    HandleWord block = TextAlloc(stack, sum);
    if (block == 0 && sum != 0) {
        AbandonStatement(stack);
        return false;
    }
    if (block != 0) {
        auto* out = reinterpret_cast<unsigned char*>(block);
        std::memcpy(out, left.data, static_cast<std::size_t>(left.count));
        std::memcpy(out + left.count, right.data, static_cast<std::size_t>(right.count));
    }
    stack.slots[stack.depth - 2] = block;
    --stack.depth;
    TextRelease(leftWord);
    TextRelease(rightWord);
    return true;
}

void TextToZBuf(TempStack& stack, char* buffer, std::int32_t size) {
    constexpr std::int32_t kUnboundedSize = 16777216;
    std::int32_t bound = size == 0 ? kUnboundedSize : size - 1;
    TextView source = ReadWord(TopWord(stack));
    std::int32_t k = source.count < bound ? source.count : bound;

    bool endedWithZero = false;
    std::int32_t i = 0;
    for (; i < k; ++i) {
        buffer[i] = static_cast<char>(source.data[i]);
        if (source.data[i] == 0) {
            endedWithZero = true;
            break;
        }
    }
    if (!endedWithZero) buffer[i] = '\0';
    PopRelease(stack);
}

} // namespace valbench
