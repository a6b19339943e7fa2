// Every output of the lab on one canned run, against files worked out without the lab
// (lab_golden/figures.py): the table, CSV, JSON, the page's text, both charts, the goals, and
// the comparison of two saved runs. A wrong value in any column of any format fails here.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bench/real_services.h"
#include "tools/lab/commands/compare.h"
#include "tools/lab/commands/goals.h"
#include "tools/lab/report/reporter.h"
#include "tools/lab/summary/summarise.h"

using namespace valbench;

namespace {

using namespace lab;

// The build supplies this folder. It also appears inside an expected message: CompareSimulated
// builds the error text from kDir, because the paths it passes to CompareRuns come back in that
// text.
const std::string kDir = VALBENCH_LAB_GOLDEN_DIR;
// The JSON says how the lab was built; the canned figures are of a release build.
#ifdef NDEBUG
const char* const kBuildType = "release";
#else
const char* const kBuildType = "debug";
#endif

// Binary mode keeps the bytes as stored, so comparisons see the same line ends on all platforms.
// An unreadable file is a non-fatal failure and yields empty text: the caller carries on, and a
// JSON parse of that empty text then throws.
std::string ReadFile(const std::string& name) {
    std::ifstream file(kDir + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << "cannot read " << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A chart is a reviewed snapshot of what the reporter draws, not a figure worked out apart: with
// VALBENCH_LAB_GOLDEN_UPDATE=1 the test writes the drawing into the source folder (look at it,
// and at `git diff`, before committing it), and otherwise it must be the snapshot. What the
// chart says (each cell and its figure) is held to the independent figures besides.
std::string Snapshot(const std::string& name, const std::string& drawn) {
    const char* update = std::getenv("VALBENCH_LAB_GOLDEN_UPDATE");
    if (update != nullptr && std::string(update) == "1") {
        // The temporary stream is closed at the end of this statement, so the read below sees the
        // whole drawing. After a successful write in update mode, the caller's comparison
        // therefore holds by construction.
        std::ofstream(kDir + "/" + name, std::ios::binary) << drawn;
    }
    return ReadFile(name);
}

// Every cell of the tables in the bar chart with its median cycles, as the independent
// figures of run.json give them.
void ExpectBarsShowTheFigures(const std::string& svg, const std::string& json) {
    const nlohmann::json run = nlohmann::json::parse(json);
    int shown = 0;
    for (const nlohmann::json& b : run["benchmarks"]) {
        // The order of the two conditions matters. The run is const, and indexing const JSON by a
        // missing key is not allowed, so a row that is no aggregate must leave before its
        // aggregate_name is looked up.
        if (b["run_type"] != "aggregate" || b["aggregate_name"] != "median") continue;
        const std::string name = b["run_name"];
        // Cells of the length sets, such as VAL/int-1, are not looked for among the bars.
        if (name.find("/int-") != name.npos || name.find("/dec-") != name.npos) continue;
        char figure[32];
        // The ">" and the closing tag pin both ends of the number: 12.34 is sought as
        // ">12.3</text>", which a bar labelled 112.3 does not satisfy.
        std::snprintf(figure, sizeof figure, ">%.1f</text>", b["cycles"].get<double>());
        EXPECT_NE(svg.find(">" + name + "</text>"), svg.npos) << name;
        EXPECT_NE(svg.find(figure), svg.npos) << name << " " << figure;
        ++shown;
    }
    // Without this count, a run.json with no matching rows would pass without a single check.
    EXPECT_GT(shown, 0) << "no cell of the tables in run.json";
}

// Parsed at the first call and kept until the program ends, so references into it stay valid. It
// is const: a key that is looked up with [] must exist in the file.
const nlohmann::json& Canned() {
    static const nlohmann::json canned = nlohmann::json::parse(ReadFile("canned_run.json"));
    return canned;
}

std::vector<const Subject*> Named(std::initializer_list<const char*> names) {
    std::vector<const Subject*> subjects;
    for (const char* n : names) subjects.push_back(FindSubject<RealServices>(n));
    return subjects;
}

// The workers come from the shared canned file whatever the argument is; only the rounds vary.
// That lets the report and the goals use different rounds measured by the same workers.
Gathered GatheredFrom(const nlohmann::json& rounds) {
    Gathered g;
    for (const nlohmann::json& w : Canned()["workers"]) {
        g.workers.push_back({.worker = w["worker"],
                             .tscHz = w["tsc_hz"],
                             .counters = w["counters"],
                             .why = w["why"],
                             .tickStep = w["tick_step"]});
    }
    for (const nlohmann::json& r : rounds) {
        // A round may leave out "beside", which then reads as an empty list. The other keys are
        // required, and a value of the wrong JSON type throws in the conversion.
        g.rounds.push_back({.worker = r["worker"],
                            .round = r["round"],
                            .ticksPerCycle = r["ticks_per_cycle"],
                            .clockMoved = r["clock_moved"],
                            .ticks = r["ticks"],
                            .cycles = r["cycles"],
                            .instructions = r["instructions"],
                            .beside = r.value("beside", std::vector<double>{}),
                            .canary = r["canary"]});
    }
    return g;
}

// Host, processor, caches and date come from the canned file rather than from the machine running
// the test, so the rendered reports can be compared with fixed files.
RunSetting CannedSetting() {
    const nlohmann::json& c = Canned()["context"];
    RunSetting context;
    context.date = c["date"];
    context.hostName = c["host_name"];
    context.cpuModel = c["cpu"];
    context.hypervisor = c["hypervisor"];
    context.invariantTsc = c["invariant_tsc"];
    context.numCpus = c["num_cpus"];
    context.cpuScalingEnabled = c["cpu_scaling_enabled"];
    for (const nlohmann::json& cache : c["caches"]) {
        // These values are matched to the cache's members by position, so their order here must
        // follow the order in which the members are declared.
        context.caches.push_back(
            {cache["type"], cache["level"], cache["size"], cache["num_sharing"]});
    }
    context.inputs = c["inputs"];
    context.seed = c["seed"];
    context.plannedProcesses = c["processes"];
    return context;
}

std::vector<std::string> CellNames(const Plan& plan) {
    std::vector<std::string> names;
    for (const Cell& cell : plan.cells) names.push_back(cell.name);
    return names;
}

// The canned run: "27959" and two lengths of each kind, two readers and two writers.
const LabReport& CannedReport() {
    // The lambda runs once, at the first call. Its expectations are therefore reported in
    // whichever test asks for the report first, and later tests reuse the result.
    static const LabReport report = [] {
        std::vector<InputSet> lengths = ScalingSets();
        std::vector<InputSet> sets;
        sets.push_back(TextSet("27959"));
        // Each set is moved out of lengths, so no index may appear twice. CannedPlan makes the
        // same choice, and the two must change together: both are matched against the cells of the
        // same canned file.
        for (std::size_t i : {0, 1, 18, 19}) sets.push_back(std::move(lengths[i]));
        const Plan plan = MakePlan(
            std::move(sets), Named({"VAL", "VALL", "NumToText", "snprintf(%.15Lg)"}), rows::kVal);
        // Order counts as well as content, because cell_bytes below is looked up by the cell's
        // position in the plan.
        EXPECT_EQ(CellNames(plan), Canned()["cells"].get<std::vector<std::string>>());
        EXPECT_TRUE(plan.failures.empty());
        // The readers' texts are as long as the script takes them to be.
        for (std::size_t c = 0; c < plan.cells.size(); ++c) {
            // A cell without texts, as a writer's is, must have null here. The null keeps the
            // later positions in step with the plan.
            const nlohmann::json& due = Canned()["cell_bytes"][c];
            if (!plan.cells[c].texts) {
                EXPECT_TRUE(due.is_null());
                continue;
            }
            const std::vector<LabText>& texts = plan.cells[c].texts->texts();
            double bytes = 0;
            for (const LabText& t : texts) bytes += static_cast<double>(t.end - t.begin);
            // Exact equality works for this mean: the byte total is a whole number and only the
            // one division rounds. Two texts of 3 and 4 bytes give 7 / 2 = 3.5.
            EXPECT_EQ(bytes / static_cast<double>(texts.size()), due.get<double>());
        }
        return Summarise(plan, GatheredFrom(Canned()["rounds"]), CannedSetting());
    }();
    return report;
}

// Builds a fresh plan at each call and checks nothing itself; the checks on names and text lengths
// are made in CannedReport.
Plan CannedPlan() {
    std::vector<InputSet> lengths = ScalingSets();
    std::vector<InputSet> sets;
    sets.push_back(TextSet("27959"));
    for (std::size_t i : {0, 1, 18, 19}) sets.push_back(std::move(lengths[i]));
    return MakePlan(std::move(sets), Named({"VAL", "VALL", "NumToText", "snprintf(%.15Lg)"}),
                    rows::kVal);
}

// The same plan, counted once under the simulator.
const LabReport& CannedSimulatedReport() {
    static const LabReport report = [] {
        const nlohmann::json& canned = Canned()["simulated"];
        SimulatedRun run;
        run.simulator = canned["simulator"];
        for (const nlohmann::json& c : canned["cells"]) {
            const nlohmann::json& n = c["counts"];
            run.cells.push_back({c["name"], c["calls"],
                                 SimulatedCounts{.instructions = n["instructions"],
                                                 .l1Misses = n["l1_misses"],
                                                 .llMisses = n["ll_misses"],
                                                 .branches = n["branches"],
                                                 .mispredicts = n["mispredicts"]}});
        }
        LabReport r;
        std::string why;
        // A refusal is a non-fatal failure here: the reason is printed, and the tests go on with
        // whatever the report then holds.
        EXPECT_TRUE(SummariseSimulated(CannedPlan(), run, CannedSetting(), r, why)) << why;
        return r;
    }();
    return report;
}

// Numbers agree to a part in 10^9 (the script and the lab add in other orders); everything
// else, keys included, exactly.
void ExpectSameJson(const nlohmann::json& got, const nlohmann::json& due, const std::string& at) {
    if (due.is_number() && got.is_number()) {
        const double g = got.get<double>(), d = due.get<double>();
        // The margin is relative above 1 and absolute below it: a due value of 2000 allows a
        // difference of 0.000002, one of 0.5 allows 0.000000001. An integer and a floating-point
        // number may match each other, since both are read as doubles.
        EXPECT_LE(std::fabs(g - d), 1e-9 * std::max(1.0, std::fabs(d)))
            << at << ": " << g << ", due " << d;
        return;
    }
    // Wrapping one name in a string compares characters instead of pointers. On a mismatch the
    // assertion leaves just this call, so the caller still compares the remaining members.
    ASSERT_EQ(got.type_name(), std::string(due.type_name())) << at;
    if (due.is_object()) {
        for (auto it = due.begin(); it != due.end(); ++it) {
            EXPECT_TRUE(got.contains(it.key())) << at << ": no " << it.key();
            // The expectation above does not stop the function, so the key is tested again before
            // const JSON is indexed with it.
            if (got.contains(it.key()))
                ExpectSameJson(got[it.key()], it.value(), at + "." + it.key());
        }
        // The first loop finds keys that are missing; this one finds keys that were added.
        for (auto it = got.begin(); it != got.end(); ++it) {
            EXPECT_TRUE(due.contains(it.key())) << at << ": " << it.key() << " is not due";
        }
    } else if (due.is_array()) {
        // Must stop here on a difference, since the loop indexes both arrays up to the due size.
        ASSERT_EQ(got.size(), due.size()) << at;
        for (std::size_t i = 0; i < due.size(); ++i) {
            ExpectSameJson(got[i], due[i], at + "[" + std::to_string(i) + "]");
        }
    } else {
        EXPECT_EQ(got, due) << at;
    }
}

// The page as a reader sees it: no style, script or chart; a tag is a space; entities decoded;
// one line per line of text.
std::string PageText(std::string page) {
    for (const char* element : {"style", "script", "svg"}) {
        // The opening is left without its ">" so that tags with attributes match too.
        const std::string open = std::string("<") + element,
                          close = "</" + std::string(element) + ">";
        for (std::size_t at; (at = page.find(open)) != std::string::npos;) {
            // The count runs through the end of the closing tag. With the opening at 10 and
            // "</svg>" at 50, 50 + 6 - 10 = 46 characters go, positions 10 to 55.
            page.erase(at, page.find(close, at) + close.size() - at);
        }
    }
    std::string text;
    bool inTag = false;
    for (char c : page) {
        // The flag is set before the copy and cleared after it, so neither bracket of a tag
        // reaches the text. The added space keeps neighbouring table cells from running together.
        if (c == '<') inTag = true;
        if (!inTag) text += c;
        if (c == '>') {
            inTag = false;
            text += ' ';
        }
    }
    // Decoding waits until the tags are gone, or a decoded "<" would be taken for one. The
    // ampersand comes last, so "&amp;lt;" ends as the visible text "&lt;" and is not decoded
    // further to "<".
    for (const auto& [entity, c] :
         {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;) {
            text.replace(at, std::string(entity).size(), c);
        }
    }
    std::istringstream lines(text);
    std::string line, out;
    // Reading word by word trims each line and reduces runs of blanks to one space, so indentation
    // in the HTML does not affect the comparison.
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word, joined;
        while (words >> word) joined += (joined.empty() ? "" : " ") + word;
        if (!joined.empty()) out += joined + "\n";
    }
    return out;
}

TEST(LabGolden, Table) {
    EXPECT_EQ(Rendered(MakeTableReporter, CannedReport()), ReadFile("expected/table.txt"));
}

TEST(LabGolden, Csv) {
    EXPECT_EQ(Rendered(MakeCsvReporter, CannedReport()), ReadFile("expected/run.csv"));
}

TEST(LabGolden, Json) {
    nlohmann::json due = nlohmann::json::parse(ReadFile("expected/run.json"));
    // Version and build type depend on the build under test, so they replace the stored values
    // before the comparison.
    due["context"]["valbench_version"] = VALBENCH_VERSION;
    due["context"]["library_build_type"] = kBuildType;
    ExpectSameJson(nlohmann::json::parse(Rendered(MakeJsonReporter, CannedReport())), due, "");
}

TEST(LabGolden, Charts) {
    const std::string bars = Rendered(MakeBarSvgReporter, CannedReport());
    EXPECT_EQ(bars, Snapshot("expected/bars.svg", bars));
    // This also runs in update mode, so a freshly written snapshot must still show the independent
    // figures.
    ExpectBarsShowTheFigures(bars, ReadFile("expected/run.json"));
    const std::string scaling = Rendered(MakeScalingSvgReporter, CannedReport());
    EXPECT_EQ(scaling, Snapshot("expected/scaling.svg", scaling));
    for (const char* subject : {"VAL", "VALL"}) {
        // The closing tag matters: without it, the title of VALL would satisfy the search for VAL.
        EXPECT_NE(scaling.find(std::string("<title>") + subject + "</title>"), scaling.npos);
    }
}

TEST(LabGolden, Page) {
    const std::string page = Rendered(MakeHtmlReporter, CannedReport());
    EXPECT_EQ(PageText(page), ReadFile("expected/page.txt"));
    // PageText drops the charts, so they are sought in the raw page. This test only reads the
    // snapshots; in an update run Charts, defined earlier, writes them first in the default test
    // order.
    EXPECT_NE(page.find(ReadFile("expected/bars.svg")), std::string::npos) << "the bar chart";
    EXPECT_NE(page.find(ReadFile("expected/scaling.svg")), std::string::npos) << "the lengths";
}

TEST(LabGolden, Simulated) {
    const LabReport& r = CannedSimulatedReport();
    EXPECT_EQ(Rendered(MakeTableReporter, r), ReadFile("expected/simulated_table.txt"));
    EXPECT_EQ(Rendered(MakeCsvReporter, r), ReadFile("expected/simulated_run.csv"));
    nlohmann::json due = nlohmann::json::parse(ReadFile("expected/simulated_run.json"));
    due["context"]["valbench_version"] = VALBENCH_VERSION;
    due["context"]["library_build_type"] = kBuildType;
    ExpectSameJson(nlohmann::json::parse(Rendered(MakeJsonReporter, r)), due, "");
    const std::string bars = Rendered(MakeBarSvgReporter, r);
    EXPECT_EQ(bars, Snapshot("expected/simulated_bars.svg", bars));
    const std::string scaling = Rendered(MakeScalingSvgReporter, r);
    EXPECT_EQ(scaling, Snapshot("expected/simulated_scaling.svg", scaling));
    const std::string page = Rendered(MakeHtmlReporter, r);
    EXPECT_EQ(PageText(page), ReadFile("expected/simulated_page.txt"));
    EXPECT_NE(page.find(ReadFile("expected/simulated_bars.svg")), std::string::npos);
}

// A simulated worker that did not count a cell of the plan, or counted other calls of it, gives
// no report.
TEST(LabGolden, SimulatedRunMustCountThePlan) {
    SimulatedRun run{"callgrind-3.19.0", {}};
    LabReport r;
    std::string why;
    // With no cells counted at all, the message must name the plan's VAL/27959.
    EXPECT_FALSE(SummariseSimulated(CannedPlan(), run, CannedSetting(), r, why));
    EXPECT_EQ(why, "the simulated worker did not count VAL/27959");
    // Now all cells are present with 500 calls each. That number is accepted for VAL/27959 but not
    // for VAL/int-1, so the second kind of refusal is reached.
    for (const nlohmann::json& name : Canned()["cells"]) run.cells.push_back({name, 500, {}});
    EXPECT_FALSE(SummariseSimulated(CannedPlan(), run, CannedSetting(), r, why));
    EXPECT_EQ(why, "the simulated worker counted other calls of VAL/int-1");
}

TEST(LabGolden, CompareSimulated) {
    std::ostringstream out, err;
    EXPECT_EQ(CompareRuns(out, err, kDir + "/compare_simulated_old.json",
                          kDir + "/compare_simulated_new.json"),
              0)
        << err.str();
    EXPECT_EQ(out.str(), ReadFile("expected/simulated_compare.txt"));
    // Counts and ticks are not compared with each other.
    std::ostringstream out2, err2;
    // A refused pair returns 2 and explains itself on the error stream, where a completed
    // comparison returns 0.
    EXPECT_EQ(
        CompareRuns(out2, err2, kDir + "/compare_simulated_old.json", kDir + "/compare_new.json"),
        2);
    EXPECT_EQ(err2.str(), "valbench-lab: " + kDir +
                              "/compare_simulated_old.json is a simulated "
                              "run and " +
                              kDir +
                              "/compare_new.json a timed one: counts and ticks "
                              "do not compare\n");
}

TEST(LabGolden, Goals) {
    const Plan plan = MakePlan(GoalSets(), Named({"VAL", "strtold", "fast_float"}), rows::kVal);
    // The goals have a plan of their own, so its cell names are checked before the canned goal
    // rounds are evaluated against it.
    EXPECT_EQ(CellNames(plan), Canned()["goal_cells"].get<std::vector<std::string>>());
    std::string lines;
    for (const GoalResult& g : EvaluateGoals(plan, GatheredFrom(Canned()["goal_rounds"]), 3, 7)) {
        lines += GoalLine(g) + "\n";
    }
    EXPECT_EQ(lines, ReadFile("expected/goals.txt"));
}

TEST(LabGolden, Compare) {
    std::ostringstream out, err;
    // The older run goes first. The error stream is printed if the comparison fails, since it
    // holds the reason.
    EXPECT_EQ(CompareRuns(out, err, kDir + "/compare_old.json", kDir + "/compare_new.json"), 0)
        << err.str();
    EXPECT_EQ(out.str(), ReadFile("expected/compare.txt"));
}

} // namespace
