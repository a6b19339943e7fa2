/*
 * Exercises the run-time's counted text values by pushing operands on a TempStack and letting
 * assignment, concatenation, length or a copy to a character buffer consume them. A slot is either
 * borrowed, leaving its source alone, or owned, in which case the consumer takes over or releases
 * its block. The empty text is the handle word 0, with no block behind it. Results are checked on
 * three sides: the bytes, the stack's depth and error, and the fixture's counts of allocations and
 * releases, which show whether a block was copied, reused or moved.
 */
#include <cstring>
#include <string>

#include "runtime/text.h"
#include "tests/support/storage_fixture.h"

using namespace valbench;

namespace {

// The lengths matter more than the digits: kTestText and kOtherFive both have five bytes, so one
// can overwrite the other's block in place, while kSix forces a block of another size.
constexpr TextLiteral kTestText{"27959"};
constexpr TextLiteral kOtherFive{"54321"};
constexpr TextLiteral kSix{"123456"};
constexpr TextLiteral kEmptyLiteral{""};

// The count is read through the handle word, so v must hold a block; an empty variable has the
// word 0.
std::int32_t BlockCount(const DynString& v) {
    return ReadWord(v.word).count;
}

// Makes an owned copy of a literal on the stack, as a text-producing operation would.
void PushOwnedCopy(TempStack& s, const char* bytes, std::int32_t n) {
    // TextAlloc gives 0 both for n == 0 and on failure. The copy is then skipped, but a slot is
    // pushed all the same, so the stack depth does not depend on the outcome.
    HandleWord block = TextAlloc(s, n);
    if (block != 0) std::memcpy(reinterpret_cast<void*>(block), bytes, static_cast<std::size_t>(n));
    PushOwned(s, block);
}

using TextValues = StorageTest;

TEST_F(TextValues, AssigningALiteralMakesACountedZeroTerminatedBlock) {
    TempStack s{};
    DynString v;
    PushBorrowed(s, kTestText);
    TextAssign(s, v);

    ASSERT_NE(v.word, 0u);
    EXPECT_EQ(BlockCount(v), 5);
    EXPECT_EQ(std::memcmp(TextData(v), "27959", 6), 0) << "bytes and the zero after them";
    EXPECT_NE(TextData(v), reinterpret_cast<const unsigned char*>(kTestText.bytes)) << "a copy";
    PushBorrowed(s, v);
    // Taking the length also consumes the slot, which is why the depth is 0 again right after it.
    EXPECT_EQ(TextLength(s), 5);
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(Allocations(), 1);
    TextRelease(v);
    EXPECT_EQ(v.word, 0u);
}

TEST_F(TextValues, ABorrowedTextOfEqualCountReusesTheBlock) {
    TempStack s{};
    DynString v, w;
    PushBorrowed(s, kTestText);
    TextAssign(s, v);
    const unsigned char* before = TextData(v);

    PushBorrowed(s, kOtherFive); // a literal
    TextAssign(s, v);
    EXPECT_EQ(TextData(v), before);
    EXPECT_EQ(TextBytes(v.word), "54321");

    PushBorrowed(s, kTestText);
    TextAssign(s, w);
    PushBorrowed(s, w); // a variable
    TextAssign(s, v);
    EXPECT_EQ(TextData(v), before);
    EXPECT_EQ(TextBytes(v.word), "27959");

    PushBorrowed(s, v); // itself
    TextAssign(s, v);
    EXPECT_EQ(TextData(v), before);
    EXPECT_EQ(TextBytes(v.word), "27959");

    // One block for v and one for w; the three later assignments to v wrote into its existing
    // block, the last of them with v as its own source.
    EXPECT_EQ(Allocations(), 2);
    EXPECT_EQ(Releases(), 0);
    TextRelease(v);
    TextRelease(w);
}

TEST_F(TextValues, AnOwnedResultOrAnotherLengthReplacesTheBlock) {
    TempStack s{};
    DynString v;
    PushBorrowed(s, kTestText);
    TextAssign(s, v);

    // An owned text of the same length moves in: no copy, the old block is released.
    PushOwnedCopy(s, "99999", 5);
    // The word has to be read before the assignment, which pops the slot; finding the same word in
    // v afterwards proves a move instead of a copy.
    HandleWord moved = TopWord(s);
    TextAssign(s, v);
    EXPECT_EQ(v.word, moved);
    EXPECT_EQ(Releases(), 1);

    PushBorrowed(s, kSix);
    TextAssign(s, v);
    EXPECT_EQ(TextBytes(v.word), "123456");
    EXPECT_NE(v.word, moved);
    EXPECT_EQ(Releases(), 2);
    TextRelease(v);
}

TEST_F(TextValues, AssigningAnEmptyTextEmptiesTheVariable) {
    struct Case {
        const char* name;
        void (*push)(TempStack&);
    };
    const Case cases[] = {
        {"borrowed empty variable", [](TempStack& s) { PushBorrowed(s, DynString{}); }},
        {"borrowed empty literal", [](TempStack& s) { PushBorrowed(s, kEmptyLiteral); }},
        {"owned empty text", [](TempStack& s) { PushEmpty(s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempStack s{};
        DynString v;
        PushBorrowed(s, kTestText);
        TextAssign(s, v);
        // The counters run on across the cases of this loop, so each case measures from its own
        // starting value.
        std::int64_t releasedBefore = Releases();

        c.push(s);
        TextAssign(s, v);
        EXPECT_EQ(v.word, 0u);
        // The one release is the variable's old five-byte block. The owned empty text adds none,
        // as its word is 0.
        EXPECT_EQ(Releases(), releasedBefore + 1);
        PushBorrowed(s, v);
        EXPECT_EQ(TextLength(s), 0);
        // Readers may dereference the data of an empty variable: it points to a zero byte, not to
        // null.
        ASSERT_NE(TextData(v), nullptr);
        EXPECT_EQ(*TextData(v), 0);
        EXPECT_EQ(s.depth, 0);
        EXPECT_EQ(s.error, 0);
    }
}

TEST_F(TextValues, ConcatMakesANewBlockEvenWithAnEmptyOperand) {
    TempStack s{};
    DynString v;
    PushBorrowed(s, kTestText);
    TextAssign(s, v);

    PushBorrowed(s, v);
    PushEmpty(s);
    ASSERT_TRUE(TextConcat(s));
    ASSERT_EQ(s.depth, 1);
    EXPECT_NE(TopWord(s), v.word) << "a copy, not the operand";
    DynString joined;
    TextAssign(s, joined);
    EXPECT_EQ(TextBytes(joined.word), "27959");

    PushBorrowed(s, DynString{});
    PushBorrowed(s, kEmptyLiteral);
    ASSERT_TRUE(TextConcat(s));
    EXPECT_EQ(TopWord(s), 0u) << "two empty operands give the empty text";
    PopRelease(s);

    PushBorrowed(s, v);
    PushBorrowed(s, kSix);
    ASSERT_TRUE(TextConcat(s));
    PushBorrowed(s, kOtherFive);
    // The left operand is the 11-byte result of the concatenation before it, and the new block
    // holds 11 + 5 = 16 bytes.
    ASSERT_TRUE(TextConcat(s)); // the owned intermediate is released here
    TextAssign(s, joined);
    EXPECT_EQ(TextBytes(joined.word), "2795912345654321");
    EXPECT_EQ(s.depth, 0);
    // The four are v's block, the copy made beside the empty operand, and the 11-byte and 16-byte
    // results. Joining two empty texts allocates nothing, and the assignments to joined take over
    // owned blocks without a copy.
    EXPECT_EQ(Allocations(), 4);
    TextRelease(v);
    TextRelease(joined);
}

TEST_F(TextValues, ZeroBytesAreTextAndLengthIsTheCount) {
    // The literal is split because an octal escape takes up to three digits: "\034" would be a
    // single byte. Joined this way it counts six bytes, including the written zero at the end but
    // not the terminator the compiler adds.
    constexpr TextLiteral kWithZeros{"12\0"
                                     "34\0"};
    TempStack s{};
    DynString v;
    PushBorrowed(s, kWithZeros);
    TextAssign(s, v);
    EXPECT_EQ(TextBytes(v.word), std::string("12\0"
                                             "34\0",
                                             6));
    TextRelease(v);
}

TEST_F(TextValues, TextLengthReleasesOwnedSlotsOnly) {
    TempStack s{};
    DynString v;
    PushBorrowed(s, kTestText);
    TextAssign(s, v);
    HandleWord before = v.word;

    PushBorrowed(s, v);
    EXPECT_EQ(TextLength(s), 5);
    EXPECT_EQ(v.word, before);
    EXPECT_EQ(Releases(), 0);

    PushOwnedCopy(s, "abc", 3);
    EXPECT_EQ(TextLength(s), 3);
    EXPECT_EQ(Releases(), 1);

    PushBorrowed(s, kTestText);
    PopRelease(s); // a literal is never released
    EXPECT_EQ(Releases(), 1);
    TextRelease(v);
}

TEST_F(TextValues, TextToZBufCopiesAtMostTheBoundAndLeavesTheRest) {
    struct Case {
        const char* name;
        std::string text;
        // The bound includes the closing zero: size 16 lets at most 15 bytes of text through, and
        // size 1 leaves room for the zero alone.
        std::int32_t size;
        std::string expected; // the whole 16-byte buffer afterwards; '.' marks untouched bytes
    };
    const std::string untouched(16, '.');
    const Case cases[] = {
        {"test text", "27959", 16, std::string("27959\0..........", 16)},
        {"15 bytes", "ABCDEFGHIJKLMNO", 16, std::string("ABCDEFGHIJKLMNO\0", 16)},
        {"20 bytes", "ABCDEFGHIJKLMNOPQRST", 16, std::string("ABCDEFGHIJKLMNO\0", 16)},
        {"zero third byte",
         std::string("12\0"
                     "34",
                     5),
         16, std::string("12\0.............", 16)},
        {"empty text", "", 16, std::string("\0...............", 16)},
        {"size 1", "27959", 1, std::string("\0...............", 16)},
        {"size 0 means unbounded", "27959", 0, std::string("27959\0..........", 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempStack s{};
        DynString v;
        PushOwnedCopy(s, c.text.data(), static_cast<std::int32_t>(c.text.size()));
        TextAssign(s, v);
        ZBuf16 buffer;
        // Filling the buffer with dots first makes any write past the closing zero visible in the
        // comparison of all 16 bytes.
        std::memcpy(buffer.bytes, untouched.data(), 16);

        PushBorrowed(s, v);
        TextToZBuf(s, buffer.bytes, c.size);
        EXPECT_EQ(std::string(buffer.bytes, 16), c.expected);
        EXPECT_EQ(s.depth, 0);
        TextRelease(v);
    }
}

// Size 0 is no bound at all only up to 16,777,216 bytes: a text of exactly that many is copied
// whole, its last byte too, and the zero follows it.
TEST_F(TextValues, TextToZBufWithSizeZeroCopiesUpTo16MiB) {
    constexpr std::int32_t kBytes = 16777216;
    const std::string text(kBytes, 'x');
    // Two bytes beyond the text: one for the closing zero and one that must keep its dot, showing
    // that the copy stops there.
    std::vector<char> buffer(kBytes + 2, '.');
    TempStack s{};
    PushOwnedCopy(s, text.data(), kBytes);
    TextToZBuf(s, buffer.data(), 0);
    EXPECT_EQ(buffer[kBytes - 1], 'x');
    EXPECT_EQ(buffer[kBytes], '\0');
    EXPECT_EQ(buffer[kBytes + 1], '.');
    EXPECT_EQ(s.depth, 0);
}

TEST_F(TextValues, TextToZBufReleasesAnOwnedText) {
    TempStack s{};
    ZBuf16 buffer{};
    PushOwnedCopy(s, "42", 2);
    TextToZBuf(s, buffer.bytes, 16);
    EXPECT_STREQ(buffer.bytes, "42");
    EXPECT_EQ(Releases(), 1);
}

TEST_F(TextValues, FailedAssignLeavesTheDestinationEmptyAndRecordsError7) {
    TempStack s{};
    DynString v;
    PushBorrowed(s, kTestText);
    TextAssign(s, v);

    // Armed only after the setup, whose own allocation would otherwise be the one to fail. The
    // six-byte text matters too: five bytes would reuse v's block and never ask for storage.
    platform::ArmTextStorageFailure(1);
    PushBorrowed(s, kSix);
    TextAssign(s, v);
    EXPECT_EQ(v.word, 0u);
    EXPECT_EQ(s.error, kOutOfMemoryError);
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(Releases(), 1) << "the previous block is released";
}

TEST_F(TextValues, FailedConcatAbandonsItsStatementAndLeavesTheDestinationAlone) {
    // report := report & "abc" & "123456" as one statement, with the first concatenation
    // failing: every slot is released, the rest of the statement does not run, and the report
    // keeps the value it had.
    TempStack s{};
    DynString report;
    PushBorrowed(s, kTestText);
    TextAssign(s, report);
    const HandleWord before = report.word;

    PushBorrowed(s, report);
    PushOwnedCopy(s, "abc", 3);
    // Armed after the owned copy is pushed, since making that copy needs storage itself; the next
    // request is then the one for the joined text.
    platform::ArmTextStorageFailure(1);
    EXPECT_FALSE(TextConcat(s));
    EXPECT_EQ(s.error, kOutOfMemoryError);
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(Releases(), 1) << "the owned operand";
    EXPECT_EQ(report.word, before);
    EXPECT_EQ(TextBytes(report.word), "27959");

    // The next statement works as usual.
    s.error = 0;
    PushBorrowed(s, report);
    PushBorrowed(s, kSix);
    ASSERT_TRUE(TextConcat(s));
    TextAssign(s, report);
    EXPECT_EQ(TextBytes(report.word), "27959123456");
    // The error was set back to 0 by hand before this statement, so a 0 here means that the
    // statement recorded none of its own.
    EXPECT_EQ(s.error, 0);
    TextRelease(report);
}

TEST_F(TextValues, ConcatOfTwoToThe31BytesFails) {
    // Two texts of 2^30 bytes each, of which only the count is ever read: the request of 2^31
    // bytes is negative as a signed 32-bit count and fails before any copy.
    alignas(4) static unsigned char fakeBlock[8] = {0x00, 0x00, 0x00, 0x40, 'x', 0};
    // A handle points at the text bytes, with the 32-bit count in the four bytes before them. Read
    // least significant byte first, 00 00 00 40 is 0x40000000, or 2^30.
    HandleWord huge = reinterpret_cast<HandleWord>(fakeBlock + 4);
    ASSERT_EQ(ReadWord(huge).count, 1 << 30);

    TempStack s{};
    // Pushed as borrowed because the block is a static array: an owned slot would have it handed
    // to the release of storage that was never allocated.
    PushBorrowed(s, huge);
    PushBorrowed(s, huge);
    EXPECT_FALSE(TextConcat(s));
    EXPECT_EQ(s.error, kOutOfMemoryError);
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(Allocations(), 0);
}

TEST_F(TextValues, AllocatingANegativeCountFailsWithoutAsking) {
    TempStack s{};
    auto failuresBefore = platform::ReadTextStorageCounters().failures;
    EXPECT_EQ(TextAlloc(s, -1), 0u);
    EXPECT_EQ(s.error, kOutOfMemoryError);
    // The error comes from TextAlloc itself: the platform's failure count stands still, so the
    // negative request never got as far as the storage.
    EXPECT_EQ(platform::ReadTextStorageCounters().failures, failuresBefore);

    // A fresh stack, because s already carries the error of the negative request and could not
    // show that a zero count records none.
    TempStack t{};
    EXPECT_EQ(TextAlloc(t, 0), 0u) << "zero bytes is the empty text";
    EXPECT_EQ(t.error, 0);
}

} // namespace
