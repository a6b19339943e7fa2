/*
 * Checks what RunFrame sets up before it calls the benchmark's main function, what it returns, and
 * how CommandLineTail cuts a command line. FakeBenchMain copies the state it finds into gSeen,
 * which the tests read after the run. SetUp spoils the slots and the control word first, so
 * correct values can only come from RunFrame.
 */
#include <gtest/gtest.h>

#include "bench/frame.h"
#include "platform/fault_hooks.h"

using namespace valbench;

namespace {

struct Seen {
    int calls = 0;
    // Starts at -1 because the expected argument is 0, which must differ from never having been
    // called.
    std::int32_t second = -1;
    std::uint16_t controlWord = 0;
    bool slotsZero = false;
};

Seen gSeen;

std::int32_t FakeBenchMain(void*, std::int32_t second, const char*, std::int32_t) {
    ++gSeen.calls;
    gSeen.second = second;
    gSeen.controlWord = x87::ControlWordInForce();
    const CarefulSlots& c = gCarefulSlots;
    gSeen.slotsZero = c.start == 0 && c.end == 0 && c.calibrationMinimum == 0 &&
                      c.blockMinimum == 0 && c.trial == 0;
    return 0;
}

class Frame : public testing::Test {
  protected:
    void SetUp() override {
        gSeen = Seen{};
        gCarefulSlots = CarefulSlots{1, 2, 3, 4, 5}; // left over from somewhere
        x87::LoadControlWord(0x027F);                // not the standing word
    }
    // The control word belongs to the thread and would otherwise carry over into later tests.
    void TearDown() override { x87::LoadStandingControlWord(); }
};

TEST_F(Frame, RunsBenchMainOnceWithTheStandingControlWordAndZeroedSlots) {
    EXPECT_EQ(RunFrame(FakeBenchMain), 0);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.second, 0);
    EXPECT_EQ(gSeen.controlWord, 0x133F);
    EXPECT_TRUE(gSeen.slotsZero);
}

TEST_F(Frame, ExitCodeIsBenchMainsResult) {
    EXPECT_EQ(RunFrame([](void*, std::int32_t, const char*, std::int32_t) { return 7; }), 7);
}

TEST_F(Frame, WithoutAThreadBlockBenchMainDoesNotRunAndTheCodeIs255) {
    // Armed one at a time, so each failure has to give 255 by itself.
    platform::ArmTlsFailure();
    EXPECT_EQ(RunFrame(FakeBenchMain), 255);
    platform::ArmGlobalAllocFailure();
    EXPECT_EQ(RunFrame(FakeBenchMain), 255);
    EXPECT_EQ(gSeen.calls, 0);
    // The hooks fire once: the next run has its block again.
    EXPECT_EQ(RunFrame(FakeBenchMain), 0);
    EXPECT_EQ(gSeen.calls, 1);
}

TEST(CommandLineTail, CutsTheProgramsNameAndTheBlanksAfterIt) {
    struct Case {
        const char* line;
        const char* tail;
    };
    // Blanks inside a quoted name do not end it, and a tab counts as a blank. Only blanks before
    // the tail go: "-x " keeps its last one.
    const Case cases[] = {
        {"valbench100.exe", ""},
        {"valbench100.exe a b", "a b"},
        {"\"C:\\Program Files\\valbench100.exe\"   -x ", "-x "},
        {"\"unterminated", ""},
        {"prog\targ", "arg"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(CommandLineTail(c.line), c.tail) << c.line;
}

} // namespace
