// The statistics of a cell's rounds that the reports show beside its figures, as Google
// Benchmark lists its aggregates: adding one is an id and an entry here and its column in
// report/columns.cpp.
#pragma once

#include <cstddef>
#include <iterator>

#include "stats.h"

namespace lab {

// A statistic's place in kStatistics, by which every column and warning reaches it: a name
// that is not in the table cannot compile (a string key could miss it and index past the array).
enum StatisticId : std::size_t { kWithinWorkers, kBetweenWorkers, kStatisticIds };

struct Statistic {
    StatisticId id;
    const char* key; // its name in the CSV and the JSON
    double (*compute)(const WorkerSamples& ticksByWorker);
};

inline constexpr Statistic kStatistics[] = {
    {kWithinWorkers, "within_percent", WithinWorkersPercent},
    {kBetweenWorkers, "between_percent", BetweenWorkersPercent},
};
inline constexpr std::size_t kStatisticCount = std::size(kStatistics);

// Every id has its row, in its place.
constexpr bool StatisticsInPlace() {
    for (std::size_t i = 0; i < kStatisticCount; ++i) {
        if (kStatistics[i].id != i) return false;
    }
    return kStatisticCount == kStatisticIds;
}
static_assert(StatisticsInPlace());

} // namespace lab
