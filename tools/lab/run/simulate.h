// The simulated mode: every cell's block counted once under Valgrind's callgrind instead of
// timed. One worker, no repeats: the counts are those of the code on its inputs, the same in
// every run at any load. The worker's start-up and the plan are not counted: callgrind starts
// with counting off, and the worker counts each block alone, between client requests.
//
// Valgrind computes x87 arithmetic in doubles, so under it the run-time's answers are not its
// own: the parent checks every answer natively when it makes its plan, and the simulated worker
// judges none (it makes its plan unchecked).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"
#include "tools/lab/stats/counts.h"

namespace lab {

// The simulated caches, fixed so that the counts do not depend on the machine they are taken on
// (callgrind would otherwise take the host's).
inline constexpr const char* kSimulatedCacheOptions[] = {"--I1=32768,8,64", "--D1=32768,8,64",
                                                         "--LL=8388608,16,64"};
inline constexpr const char* kSimulatedCaches =
    "I1 32 KiB and D1 32 KiB 8-way, LL 8 MiB 16-way, 64-byte lines";

// One cell as the simulated worker counted it: its block of `calls` calls, once.
struct SimulatedCell {
    std::string name;
    std::size_t calls = 0;
    SimulatedCounts counts{};
};

struct SimulatedRun {
    std::string simulator; // "callgrind-3.19.0", as its dumps name it
    std::vector<SimulatedCell> cells;
};

// One dump of callgrind (a file of its output format): the creator, the label that the
// client request gave it (after "Client Request: "), and its total counts. false, with `why`,
// for anything else or for a dump without the cache and branch counts.
bool ReadCallgrindDump(const std::string& text, std::string& creator, std::string& label,
                       SimulatedCounts& counts, std::string& why);

// The worker under callgrind: each cell of the plan in order, its block run once to warm the
// simulated caches and predictor (as the timed trials are), then counted over one more run, the
// dump labelled "cell I". One protocol line a cell, before its dump.
int RunSimulatedWorker(const Plan& plan, std::uint64_t seed);

// The parent: `program` (empty: this program) under callgrind with `arguments` and "--worker
// 0", the cells it names and their counts into `run`. false, with `why`, when Valgrind cannot be
// found or started, the worker fails, or a dump is missing or unreadable.
bool RunSimulated(const std::string& program, std::vector<std::string> arguments, SimulatedRun& run,
                  std::string& why);

} // namespace lab
