// BenchMain: the benchmark's whole visible behaviour. It times VAL, VALL and Vorn on the text
// "27959", first quickly (one plain reading around a block of RepCount calls, the average per
// call) and then carefully (MeasureMinCycles), builds the six-line report and shows it.
//
// `S` is the services type (real_services.h for the programs, a scripted one in tests). The timed
// code is the same either way.
#pragma once

#include <cstdint>

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "keep.h"
#include "message_box.h"
#include "runtime/num_to_text.h"
#include "runtime/text.h"
#include "runtime/val.h"
#include "runtime/x87.h"
#include "timing.h"

namespace valbench {

inline constexpr TextLiteral kTestText{"27959"};

inline constexpr TextLiteral kValLabel{"VAL ="};
inline constexpr TextLiteral kVallLabel{"VALL ="};
inline constexpr TextLiteral kQuickVornLabel{"Vorn ="};
inline constexpr TextLiteral kCarefulVornLabel{"VORN ="};
inline constexpr TextLiteral kQuickValSeparator{",   Clks="};
inline constexpr TextLiteral kQuickSeparator{",  Clks="};
inline constexpr TextLiteral kCarefulSeparator{",  CounterCycles="};
inline constexpr TextLiteral kLineEnd{"\r\n"};

// report := report & piece, one statement per piece, as the run-time's text operations go. A
// concatenation that cannot get storage abandons its statement: the report keeps what it had and
// only this piece is missing.
template <std::size_t N>
void AppendLiteral(TempStack& stack, DynString& report, const TextLiteral<N>& piece) {
    PushBorrowed(stack, report);
    PushBorrowed(stack, piece);
    if (TextConcat(stack)) TextAssign(stack, report);
}

// A number that NumToText cannot store arrives as the empty text, so the piece is empty.
inline void AppendNumber(TempStack& stack, DynString& report, long double number) {
    PushBorrowed(stack, report);
    NumToText(stack, number, kReportDigits, kKeepBlank);
    if (TextConcat(stack)) TextAssign(stack, report);
}

// One report line: label, value, separator, ticks, then CR LF twice.
template <std::size_t LabelSize, std::size_t SeparatorSize>
void AppendReportLine(TempStack& stack, DynString& report, const TextLiteral<LabelSize>& label,
                      std::int32_t value, const TextLiteral<SeparatorSize>& separator,
                      long double ticks) {
    AppendLiteral(stack, report, label);
    AppendNumber(stack, report, static_cast<long double>(value));
    AppendLiteral(stack, report, separator);
    AppendNumber(stack, report, ticks);
    AppendLiteral(stack, report, kLineEnd);
    AppendLiteral(stack, report, kLineEnd);
}

// (end - start) / count, truncated toward zero: the x87 division and rounding to an integer
// under the truncating control word, then the standing word again, all in one asm statement.
inline long double QuickAverage(CycleCount start, CycleCount end, std::int32_t count) {
    return x87::TruncatedQuotient(TickDifference(end, start), count);
}

// The arguments are the frame's start-up values; the benchmark ignores them. Returns 0.
template <class S, std::int32_t RepCount>
std::int32_t BenchMain(void* /*instance*/, std::int32_t /*unused*/, const char* /*commandTail*/,
                       std::int32_t /*showWindow*/) {
    static_assert(RepCount > 0);
    TempStack stack{};
    DynString test;
    ZBuf16 buffer{};
    DynString report;
    std::int32_t result = 0;

    PushBorrowed(stack, kTestText);
    TextAssign(stack, test);
    PushBorrowed(stack, test);
    TextToZBuf(stack, buffer.bytes, sizeof buffer.bytes);

    // The bound is a run-time variable, read once as each loop is entered.
    std::int32_t count = RepCount;
    ForgetValue(count);
    // Every pass of a timed block stores its result here, as the report's value: volatile, so
    // each store is a real one and none is kept in a register or sunk out of the loop.
    volatile std::int32_t value = 0;

    // The three blocks. Each pass is one direct call and the store of its result; nothing else
    // lies in the timed loop. The converters are opaque to the optimizer (VALBENCH_KEPT_CALL), so
    // no pass is merged with another or dropped. The local copies of the stack's, the text's
    // and the value's addresses keep them in registers for the whole block: a captured
    // reference would be reloaded from the closure after every call.
    auto valBlock = [&] {
        TempStack& s = stack;
        HandleWord argument = test.word;
        volatile std::int32_t& out = value;
        for (std::int32_t i = 1, n = count; i <= n; ++i) {
            PushBorrowed(s, argument);
            out = x87::StoreRoundedInt32(VAL(s));
        }
    };
    auto vallBlock = [&] {
        const DynString* argument = &test;
        volatile std::int32_t& out = value;
        for (std::int32_t i = 1, n = count; i <= n; ++i) out = VALL(*argument);
    };
    auto vornBlock = [&] {
        const char* argument = buffer.bytes;
        volatile std::int32_t& out = value;
        for (std::int32_t i = 1, n = count; i <= n; ++i) out = Vorn(argument);
    };

    // Quick phase.
    CycleCount start = 0, end = 0;
    ReadCycleCounter<S>(start);
    valBlock();
    ReadCycleCounter<S>(end);
    AppendReportLine(stack, report, kValLabel, value, kQuickValSeparator,
                     QuickAverage(start, end, count));

    ReadCycleCounter<S>(start);
    vallBlock();
    ReadCycleCounter<S>(end);
    AppendReportLine(stack, report, kVallLabel, value, kQuickSeparator,
                     QuickAverage(start, end, count));

    ReadCycleCounter<S>(start);
    vornBlock();
    ReadCycleCounter<S>(end);
    AppendReportLine(stack, report, kQuickVornLabel, value, kQuickSeparator,
                     QuickAverage(start, end, count));

    S::Sleep(3000);
    x87::LoadStandingControlWord();

    // Careful phase: a whole block's count, never divided by RepCount.
    CycleCount ticks = MeasureMinCycles<S, RepCount>(valBlock);
    AppendReportLine(stack, report, kValLabel, value, kCarefulSeparator,
                     static_cast<long double>(ticks));
    ticks = MeasureMinCycles<S, RepCount>(vallBlock);
    AppendReportLine(stack, report, kVallLabel, value, kCarefulSeparator,
                     static_cast<long double>(ticks));
    ticks = MeasureMinCycles<S, RepCount>(vornBlock);
    AppendReportLine(stack, report, kCarefulVornLabel, value, kCarefulSeparator,
                     static_cast<long double>(ticks));

    ShowMessageBox<S>(report, DynString{}, 0);

    TextRelease(report);
    TextRelease(test);
    // The routine's error state leaves with it: the programs drop it, tests look at it.
    S::EndOfRoutine(stack.error);
    return result;
}

} // namespace valbench
