// How long a run will take, worked out before it starts: the trials of a visit, a round's
// ticks, and the workers' and the parent's rules played forward.
#include <gtest/gtest.h>

#include "bench/real_services.h"
#include "tools/lab/registry/registry.h"
#include "tools/lab/run/estimate.h"

namespace {

using namespace lab;
using valbench::RealServices;

TEST(LabTime, AVisitMakesTheTrialsItsBlockAllows) {
    struct Case {
        bool cold;
        double blockTicks;
        int trials;
    };
    const Case cases[] = {
        {true, 1e6, kColdTrials / kVisits},
        {false, 1000, kLabTrials / kVisits},
        {false, 100000, 8}, // 8 trials take the budget's 800,000 ticks
        {false, 200000, kLongBlockBudget.trials},
        {false, 1e7, kLongBlockBudget.trials},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockTicks);
        EXPECT_EQ(VisitTrials(c.cold, c.blockTicks), c.trials);
    }
}

// A round: each cell's visits and its baseline's beside it, kVisits times, and the probes.
TEST(LabTime, ARoundIsItsCellsVisitsAndTheBaselinesBeside) {
    const Plan plan =
        MakePlan({TextSet("27959")},
                 {FindSubject<RealServices>("VAL"), FindSubject<RealServices>("VALL")}, rows::kVal);
    ASSERT_EQ(plan.cells.size(), 2u);
    const BlockTicks blocks{{1000, 3000}, 500};
    const double visits = (20 * 1000 + 500) + (20 * 3000 + 500) + (20 * 1000 + 500);
    EXPECT_DOUBLE_EQ(RoundTicks(plan, blocks), kVisits * visits + 2 * 9 * 22 * 1000);
}

// The workers' rule (a warm-up, then rounds while the next would end within the share, two at
// least) and the parent's (another worker while the run would end within kOverrunShare of its
// time, two at least; with no time, every one), in the time the parent's own start left them.
TEST(LabTime, TheRunsTimeFollowsTheWorkersAndTheParentsRules) {
    struct Case {
        const char* name;
        double seconds;
        int processes;
        double round, start, used;
        double workerSeconds;
        int workers;
    };
    const Case cases[] = {
        {"quick: the fewest rounds, every worker", 0, 4, 0.1, 0.05, 0, 0.35, 4},
        {"rounds that fit the share", 10, 10, 0.1, 0.05, 0, 0.95, 10},
        {"long rounds: two workers of three rounds", 1, 2, 3.8, 0.3, 0, 11.7, 2},
        {"workers beyond the time left out", 10, 10, 0.43, 0.05, 0, 1.34, 8},
        // Workers whose fewest rounds outlast their share: ten while ten end within a tenth.
        {"a tenth beyond: ten workers", 10, 10, 0.33, 0.09, 0, 1.08, 10},
        {"more than a tenth beyond: nine", 10, 10, 0.33, 0.12, 0, 1.11, 9},
        // A large file read in 3 s: the workers share the 7 s left.
        {"the parent's start out of the shares", 10, 10, 0.1, 0.05, 3, 0.65, 10},
        {"no time left: the fewest rounds", 1, 10, 0.1, 0.05, 3, 0.35, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExpectedTime e =
            ExpectRun(WorkerOptions{.seconds = c.seconds, .processes = c.processes}, c.round,
                      c.start, c.used);
        EXPECT_NEAR(e.workerSeconds, c.workerSeconds, 1e-9);
        EXPECT_EQ(e.workers, c.workers);
        EXPECT_NEAR(e.seconds, c.used + c.workers * c.workerSeconds, 1e-9);
    }
}

} // namespace
