// Every allocation of a whole benchmark run, failed in turn. The run still completes and returns
// 0, records error 7, gives back every block it made, and its report loses exactly the piece
// whose statement failed: nothing built before it, nothing after it.
//
// The expected reports are written out here from the report's layout, not from the code that
// builds it: the pieces of the six lines, and the allocations each piece costs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/bench_main.h"
#include "platform/fault_hooks.h"
#include "scripted_services.h"

using namespace valbench;

namespace {

constexpr std::int32_t kRepCount = 3;

// Ticks the script gives each line, all different, so a missing number says which one it was.
constexpr CycleCount kQuickAverages[3] = {11, 22, 33};
constexpr CycleCount kCarefulCounts[3] = {44, 55, 66};
constexpr CycleCount kCalibration = 5;

void Script() {
    Scripted::Reset();
    for (CycleCount average : kQuickAverages) {
        Scripted::plainReadings.push_back(1000);
        Scripted::plainReadings.push_back(1000 + average * kRepCount);
    }
    for (CycleCount count : kCarefulCounts) {
        Scripted::AddTrials(kRepCount, kCalibration);
        Scripted::AddTrials(kRepCount, kCalibration + count);
    }
}

// One piece of the report and the text storage requests its statement makes: a literal costs
// the concatenation; a number costs its text, then the concatenation.
struct Piece {
    std::string text;
    int allocations;
};

std::vector<Piece> ReportPieces(const std::string& value) {
    const char* labels[6] = {"VAL =", "VALL =", "Vorn =", "VAL =", "VALL =", "VORN ="};
    const char* separators[6] = {",   Clks=",         ",  Clks=",          ",  Clks=",
                                 ",  CounterCycles=", ",  CounterCycles=", ",  CounterCycles="};
    const CycleCount ticks[6] = {kQuickAverages[0], kQuickAverages[1], kQuickAverages[2],
                                 kCarefulCounts[0], kCarefulCounts[1], kCarefulCounts[2]};
    std::vector<Piece> pieces;
    for (int line = 0; line < 6; ++line) {
        pieces.push_back({labels[line], 1});
        pieces.push_back({value, 2});
        pieces.push_back({separators[line], 1});
        pieces.push_back({std::string(1, ' ').append(std::to_string(ticks[line])), 2});
        pieces.push_back({"\r\n", 1});
        pieces.push_back({"\r\n", 1});
    }
    return pieces;
}

std::string Join(const std::vector<Piece>& pieces, std::size_t missing) {
    std::string report;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i != missing) report += pieces[i].text;
    }
    return report;
}

// The report of a run whose `nth` text storage request fails (0: none fails). The first request
// is the test text's own block: without it the test text is empty and every conversion gives 0.
std::string ExpectedReport(std::int64_t nth) {
    if (nth == 0) return Join(ReportPieces(" 27959"), SIZE_MAX);
    if (nth == 1) return Join(ReportPieces(" 0"), SIZE_MAX);
    const std::vector<Piece> pieces = ReportPieces(" 27959");
    std::int64_t request = 1;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        request += pieces[i].allocations;
        if (nth <= request) return Join(pieces, i);
    }
    return Join(pieces, SIZE_MAX);
}

TEST(FaultSweep, AFailedAllocationCostsOnlyThePieceItsStatementBuilds) {
    const platform::TextStorageCounters before = platform::ReadTextStorageCounters();
    Script();
    ASSERT_EQ((BenchMain<Scripted, kRepCount>(nullptr, 0, "", 10)), 0);
    const std::int64_t allocations =
        platform::ReadTextStorageCounters().allocations - before.allocations;
    EXPECT_EQ(allocations, 49) << "the test text, 36 concatenations, 12 numbers";
    EXPECT_EQ(Scripted::routineError, 0);
    ASSERT_EQ(Scripted::boxText, ExpectedReport(0));

    for (std::int64_t nth = 1; nth <= allocations; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
        const std::int64_t live = platform::ReadTextStorageCounters().live;
        Script();
        platform::ArmTextStorageFailure(nth);
        EXPECT_EQ((BenchMain<Scripted, kRepCount>(nullptr, 0, "", 10)), 0);
        platform::ArmTextStorageFailure(0);
        EXPECT_EQ(Scripted::routineError, kOutOfMemoryError);
        EXPECT_EQ(Scripted::events.back(), "box") << "the run reached the message box";
        EXPECT_EQ(platform::ReadTextStorageCounters().live, live) << "a block was left";
        EXPECT_EQ(Scripted::boxText, ExpectedReport(nth));
    }
}

} // namespace
