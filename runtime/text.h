// The run-time's text values: DynString, the literals laid out like them, the per-routine stack of
// temporaries (TempStack), the 16-byte zero-terminated buffer ZBuf16, and the text operations.
//
// A text's storage block is laid out as text_block.h says; a handle is the address of the first
// byte, or 0 for the empty text.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text_block.h"

namespace valbench {

// One handle word. On 32-bit Windows it is the 32-bit word; on 64-bit Linux it is pointer-sized.
using HandleWord = std::uintptr_t;

static_assert(sizeof(HandleWord) == sizeof(void*));

// A TempStack slot that only borrows its text carries this mark in the top bit of its word. Our
// programs are not large-address-aware, so on 32-bit Windows every address lies below 2 GB; on
// x86-64 user-space addresses lie below 2^47, far under the top bit.
inline constexpr HandleWord kBorrowedMark = HandleWord{1} << (sizeof(HandleWord) * 8 - 1);
static_assert(sizeof(HandleWord) == 4 || sizeof(HandleWord) * 8 - 1 >= 47,
              "the mark bit must lie above every user-space address");

// Run-time error code for a text operation that could not get storage.
inline constexpr std::int32_t kOutOfMemoryError = 7;

// A text variable: 0 (empty) or the address of its block's first byte. Starts empty.
struct DynString {
    HandleWord word = 0;
};

// A text literal in constant data, in the block layout, so its address stands wherever a handle
// is read. Never released.
template <std::size_t N>
struct alignas(4) TextLiteral {
    std::uint32_t count;
    char bytes[N];

    consteval TextLiteral(const char (&text)[N]) : count(N - 1), bytes{} {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
    }
};

template <std::size_t N>
HandleWord LiteralHandle(const TextLiteral<N>& literal) {
    return reinterpret_cast<HandleWord>(literal.bytes);
}

// 16 bytes holding a zero-terminated text of at most 15 bytes.
struct ZBuf16 {
    char bytes[16];
};

inline constexpr std::int32_t kTempStackDepth = 4;

// The stack of temporary texts of one executing routine, and that routine's error state. Slots
// hold marked handle words: mark set = borrowed, clear = owned (0 is an owned empty text). Every
// statement leaves the stack empty.
struct TempStack {
    HandleWord slots[kTempStackDepth];
    std::int32_t depth;
    // 0, or the code of the last run-time error raised in this routine (kOutOfMemoryError).
    std::int32_t error;
};

// The count and address a word stands for. The empty text reads as count 0 at a static zero
// byte, never at a null address.
struct TextView {
    const unsigned char* data;
    std::int32_t count;
};

// Shared by every empty text.
inline constexpr unsigned char kEmptyTextByte = 0;

inline TextView ReadWord(HandleWord word) {
    HandleWord address = word & ~kBorrowedMark;
    if (address == 0) return TextView{&kEmptyTextByte, 0};
    const auto* data = reinterpret_cast<const unsigned char*>(address);
    return TextView{data, static_cast<std::int32_t>(TextBlockCount(data))};
}

// The bytes a word stands for, marked or not, for code that reads a text back into its own
// strings (tools and tests).
inline std::string_view TextBytes(HandleWord word) {
    const TextView v = ReadWord(word);
    return std::string_view(reinterpret_cast<const char*>(v.data),
                            static_cast<std::size_t>(v.count));
}

// A new block with room for n bytes and the zero after them; 0 for n = 0 without calling the
// platform. For n < 0 or a failed allocation: 0, and error 7 is recorded in `stack`'s routine.
HandleWord TextAlloc(TempStack& stack, std::int32_t n);

// Gives an owned block back to the platform. Callers go through TextRelease.
void FreeBlock(HandleWord word);

// Frees the block when the word, read as a signed integer, is greater than 0; nothing for 0 or a
// borrowed word.
inline void TextRelease(HandleWord word) {
    if (static_cast<std::intptr_t>(word) > 0) FreeBlock(word);
}

// End-of-routine clean-up of a variable: releases its block and leaves it empty.
inline void TextRelease(DynString& variable) {
    TextRelease(variable.word);
    variable.word = 0;
}

// The push and pop operations are inline: passing a text to a conversion is one store of its
// marked word, and reading it back costs no call.
inline void PushWord(TempStack& stack, HandleWord word) {
    assert(stack.depth < kTempStackDepth);
    stack.slots[stack.depth++] = word;
}

inline HandleWord PopWord(TempStack& stack) {
    assert(stack.depth > 0);
    return stack.slots[--stack.depth];
}

inline void PushBorrowed(TempStack& stack, HandleWord word) {
    PushWord(stack, word | kBorrowedMark);
}
inline void PushBorrowed(TempStack& stack, const DynString& variable) {
    PushBorrowed(stack, variable.word);
}
template <std::size_t N>
void PushBorrowed(TempStack& stack, const TextLiteral<N>& literal) {
    PushBorrowed(stack, LiteralHandle(literal));
}

// The slot owns the block from now on.
inline void PushOwned(TempStack& stack, HandleWord block) {
    PushWord(stack, block);
}
inline void PushEmpty(TempStack& stack) {
    PushWord(stack, 0);
}

// The top slot's word, without popping it.
inline HandleWord TopWord(const TempStack& stack) {
    return stack.slots[stack.depth - 1];
}

// Pops the top slot and releases it if it owns its text.
inline void PopRelease(TempStack& stack) {
    TextRelease(PopWord(stack));
}

// Reads the top slot's count, then pops and releases it like PopRelease.
inline std::int32_t TextLength(TempStack& stack) {
    std::int32_t count = ReadWord(TopWord(stack)).count;
    PopRelease(stack);
    return count;
}

// The address of the variable's first byte, or the static zero byte for the empty text.
inline const unsigned char* TextData(const DynString& variable) {
    return ReadWord(variable.word).data;
}

// Pops the top slot into `destination`: an owned text moves in without a copy; a borrowed one is
// copied, into the destination's own block when the counts are equal. On allocation failure the
// destination is left empty and error 7 is recorded.
void TextAssign(TempStack& stack, DynString& destination);

// Releases every slot of the statement in progress: what a statement does when one of its
// operations raised error 7, since the routine then goes on with its next statement.
inline void AbandonStatement(TempStack& stack) {
    while (stack.depth > 0) PopRelease(stack);
}

// Replaces the top two slots (left below, right on top) by one owned slot holding left followed
// by right, and returns true. On allocation failure (also for a sum of 2^31 bytes or more) it
// records error 7, abandons the statement (every slot released, the stack empty) and returns
// false: the caller must skip the rest of that statement, so its TextAssign does not happen and
// the destination keeps what it held. Building a report piece by piece thus loses at most the
// piece whose statement failed, never what was built before.
[[nodiscard]] bool TextConcat(TempStack& stack);

// Copies the top slot's text into `buffer` as a zero-terminated text of at most size - 1 bytes
// (16,777,216 when size is 0), stopping after a copied zero byte, then pops it. The buffer's
// bytes after the terminating zero are left as they were.
void TextToZBuf(TempStack& stack, char* buffer, std::int32_t size);

} // namespace valbench
