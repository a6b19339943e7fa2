#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tools/lab/lab.h"
#include "tools/lab/report.h"

namespace {

TEST(LabStatistics, MedianAndSpread) {
    EXPECT_EQ(Median({3, 1, 2}), 2);
    EXPECT_EQ(Median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(Median({}), 0);
    EXPECT_EQ(MedianAbsolutePercentDeviation({10, 10, 10}), 0);
    // median 10, deviations 1, 0, 2 -> median deviation 1 -> 10 %
    EXPECT_DOUBLE_EQ(MedianAbsolutePercentDeviation({9, 10, 12}), 10);
    EXPECT_EQ(MedianAbsolutePercentDeviation({0, 0, 5}), 0) << "a median of 0 gives no spread";

    const Summary s = Summarise({2000, 1000, 1500}, 100);
    EXPECT_EQ(s.minPerCall, 10);
    EXPECT_EQ(s.medianPerCall, 15);
    EXPECT_NEAR(s.spreadPercent, 100.0 / 3, 1e-9); // deviations 5, 5, 0 per call -> 5 of 15
}

// A counter for whole careful measurements: every empty trial takes 10 ticks, every block trial
// 10 + 1000, 1010 or 1020 ticks, changing with each round of measurements over the `subjects`.
struct LabScripted {
    static inline std::int64_t reading = 0;
    static inline std::int64_t subjects = 1;
    static inline std::int64_t now = 0;
    static CycleCount ReadTimeStampCounter() { return 0; }
    static CycleCount ReadSerialisedTimeStampCounter() {
        const std::int64_t position = reading % (4 * kLabTrials);
        const std::int64_t round = reading / (4 * kLabTrials) / subjects;
        const bool endOfTrial = position % 2 == 1;
        const bool blockTrial = position >= 2 * kLabTrials;
        ++reading;
        if (endOfTrial) now += blockTrial ? 1010 + 10 * (round % 3) : 10;
        return now;
    }
    static platform::ProcessHandle GetCurrentProcess() { return nullptr; }
    static void SetPriorityClass(platform::ProcessHandle, std::uint32_t) {}
    static void Sleep(std::uint32_t) {}
};

std::vector<const Subject*> Named(std::initializer_list<const char*> names) {
    std::vector<const Subject*> subjects;
    for (const char* n : names) subjects.push_back(FindSubject(n));
    return subjects;
}

const CpuInfo kQuietCpu{"Test CPU", false, true};

LabResult ScriptedRun(const std::vector<const Subject*>& subjects) {
    LabScripted::reading = 0;
    LabScripted::subjects = static_cast<std::int64_t>(subjects.size());
    return RunLab<LabScripted>("\"27959\"", RepeatedText("27959"), {27959.0L}, subjects, "VAL", 3,
                               kQuietCpu);
}

TEST(LabRun, RowsComeFromTheCarefulMeasurement) {
    const LabResult r = ScriptedRun(Named({"VAL", "VALL", "NumToText"}));
    ASSERT_EQ(r.rows.size(), 3u);
    // blocks of 1000, 1010, 1020 ticks: 100 calls per block for the text, 1 for the number
    EXPECT_EQ(r.rows[0].subject, "VAL");
    EXPECT_EQ(r.rows[0].calls, 100u);
    EXPECT_DOUBLE_EQ(r.rows[0].summary.minPerCall, 10.0);
    EXPECT_DOUBLE_EQ(r.rows[0].summary.medianPerCall, 10.1);
    EXPECT_NEAR(r.rows[0].summary.spreadPercent, 0.1 / 10.1 * 100, 1e-9);
    EXPECT_DOUBLE_EQ(r.rows[0].ratio, 1.0);
    EXPECT_EQ(r.rows[2].calls, 1u);
    EXPECT_DOUBLE_EQ(r.rows[2].summary.medianPerCall, 1010.0);
    EXPECT_DOUBLE_EQ(r.rows[2].ratio, 100.0);
    EXPECT_TRUE(r.failures.empty());
    EXPECT_TRUE(r.warnings.empty());
}

TEST(LabRun, TableAndJsonShape) {
    const LabResult r = ScriptedRun(Named({"VAL", "fast_float"}));
    std::ostringstream table;
    PrintTable(table, r);
    EXPECT_NE(table.str().find("subject"), std::string::npos);
    EXPECT_NE(table.str().find("err%"), std::string::npos);
    EXPECT_NE(table.str().find("fast_float"), std::string::npos);

    const nlohmann::json j = nlohmann::json::parse(ToJson(r, "2026-12-22"));
    EXPECT_EQ(j["tool"], "valbench-lab");
    EXPECT_EQ(j["date"], "2026-12-22");
    EXPECT_EQ(j["cpu"]["model"], "Test CPU");
    EXPECT_EQ(j["trials"], kLabTrials);
    EXPECT_EQ(j["repeats"], 3);
    EXPECT_EQ(j["baseline"], "VAL");
    ASSERT_EQ(j["results"].size(), 2u);
    for (const auto& row : j["results"]) {
        for (const char* key : {"subject", "calls_per_block", "ticks_per_call_min",
                                "ticks_per_call_median", "spread_percent", "ratio"}) {
            EXPECT_TRUE(row.contains(key)) << key;
        }
    }
    EXPECT_EQ(j["results"][1]["subject"], "fast_float");
    EXPECT_TRUE(j["failures"].empty());

    const std::string svg = ToSvg(r, "2026-12-22");
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("Test CPU, 2026-12-22</text>"), std::string::npos) << "title";
    EXPECT_NE(svg.find(">fast_float<"), std::string::npos);
}

TEST(LabRun, WarnsAboutHypervisorsVariableTicksAndSpread) {
    LabScripted::reading = 0;
    LabScripted::subjects = 1;
    const LabResult r = RunLab<LabScripted>("x", RepeatedText("27959"), {}, Named({"VAL"}), "VAL",
                                            3, CpuInfo{"VM", true, false});
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_NE(r.warnings[0].find("invariant TSC"), std::string::npos);
    EXPECT_NE(r.warnings[1].find("hypervisor"), std::string::npos);
}

TEST(LabCheck, EverySubjectGivesWhatItMustOnEveryCorpus) {
    for (const char* corpus : {"ints", "decimals", "radix"}) {
        SCOPED_TRACE(corpus);
        for (const Subject& s : AllSubjects()) {
            const std::vector<Input> inputs = *CorpusByName(corpus);
            LabTexts texts(inputs);
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                if (!Applies(s.id, inputs[i])) continue;
                std::string why;
                EXPECT_TRUE(CheckInput(s.id, inputs[i], texts.texts()[i], why))
                    << s.name << " on " << inputs[i].text << ": " << why;
            }
        }
    }
    for (const Subject& s : AllSubjects()) {
        if (!s.formats) continue;
        for (long double n : WholeNumbers()) {
            std::string why;
            EXPECT_TRUE(CheckNumber(s.id, n, why)) << s.name << ": " << why;
        }
    }
}

TEST(LabCheck, AWrongSubjectIsReportedAndNotTimed) {
    BreakSubjectForTest(SubjectId::kVall);
    const LabResult r = ScriptedRun(Named({"VAL", "VALL"}));
    BreakSubjectForTest(std::nullopt);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].subject, "VALL");
    EXPECT_EQ(r.failures[0].input, "27959");
    EXPECT_NE(r.failures[0].why.find("27960"), std::string::npos) << r.failures[0].why;
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].subject, "VAL");
}

TEST(LabGoals, LineFormat) {
    EXPECT_EQ(GoalLine({"VAL/strtold", 0.125, 0.2}),
              "goal VAL/strtold measured 0.125 target 0.2 met");
    EXPECT_EQ(GoalLine({"VAL/fast_float", 1.5, 1.0}),
              "goal VAL/fast_float measured 1.500 target 1 missed");
}

TEST(LabInputs, ClassifyText) {
    EXPECT_EQ(ClassifyText("27959").kind, InputKind::kInteger);
    EXPECT_EQ(ClassifyText("-2147483648").kind, InputKind::kInteger);
    EXPECT_EQ(ClassifyText("2147483648").kind, InputKind::kDecimal);
    EXPECT_EQ(ClassifyText("1.5E3").value, 1500.0L);
    EXPECT_TRUE(ClassifyText("1.5E3").exact);
    EXPECT_FALSE(ClassifyText("1E300").exact);
    EXPECT_EQ(ClassifyText("&HFF").integer, 255);
    EXPECT_EQ(ClassifyText("$5").kind, InputKind::kOther);
    EXPECT_EQ(ClassifyText("1e").kind, InputKind::kOther);
}

} // namespace
