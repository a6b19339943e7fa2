// The statistics of a cell's rounds that the reports show beside its figures, by name, as
// Google Benchmark lists its aggregates: adding one is an entry here and its column in
// report/columns.cpp.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "stats.h"

namespace lab {

struct Statistic {
    const char* key; // its name in the CSV and the JSON
    double (*compute)(const WorkerSamples& ticksByWorker);
};

inline constexpr Statistic kStatistics[] = {
    {"within_percent", WithinWorkersPercent},
    {"between_percent", BetweenWorkersPercent},
};
inline constexpr std::size_t kStatisticCount = std::size(kStatistics);

// The place of a statistic in kStatistics, by its key.
constexpr std::size_t StatisticIndex(std::string_view key) {
    for (std::size_t i = 0; i < kStatisticCount; ++i) {
        if (key == kStatistics[i].key) return i;
    }
    return kStatisticCount;
}

} // namespace lab
