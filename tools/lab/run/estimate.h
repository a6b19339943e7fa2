// How long a run will take, worked out before it starts, so that a run that will go well beyond
// its time says so first: from one plain pass of each cell's block, timed in the parent, and the
// rules by which a round measures (kVisits visits, the trials of each, the baseline beside) and
// by which a worker and the parent go on (workers.h).
#pragma once

#include <vector>

#include "plan.h"
#include "workers.h"

namespace lab {

// Each cell's block run once, plainly (the second of two passes, the first warms it), in ticks;
// and what one careful measurement of an empty block costs besides its trials (its calibration,
// the priority calls, the yield), in ticks.
struct BlockTicks {
    std::vector<double> cells;
    double measurement = 0;
};
BlockTicks TimeBlocks(const Plan& plan);

// The trials a visit's careful measurement of a block of `blockTicks` makes (MeasureBlock).
int VisitTrials(bool cold, double blockTicks);

// The ticks of one round of `plan`: every cell's visits with its baseline's beside it, and the
// clock probes around them.
double RoundTicks(const Plan& plan, const BlockTicks& blocks);

struct ExpectedTime {
    double roundSeconds = 0;
    double workerSeconds = 0; // from its start to its end, the warm-up round included
    int workers = 0;          // those the parent will start
    double seconds = 0;       // the whole run's, the parent's start included
};
// The run of `o` (seconds 0: each worker runs the fewest rounds) with rounds of
// `roundSeconds`, each worker taking `startSeconds` before its first round, after the parent's
// `usedSeconds` (which the workers' time leaves out: WorkersSeconds).
ExpectedTime ExpectRun(const WorkerOptions& o, double roundSeconds, double startSeconds,
                       double usedSeconds);

} // namespace lab
