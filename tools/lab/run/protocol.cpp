/*
 * Workers' figures travel as one JSON object a line: WorkerLine and RoundLine build the objects,
 * and ReadWorkerLine takes one apart and appends it to the workers or the rounds of a Gathered.
 * The key names stand as literals on both sides, so a key renamed on one side alone is not
 * reported: the reader just falls back to its default.
 */
#include "protocol.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "tools/lab/registry/corpus.h"

namespace lab {

std::string WorkerLine(const WorkerInfo& info) {
    return nlohmann::json{{"type", "worker"},     {"worker", info.worker},
                          {"tsc_hz", info.tscHz}, {"counters", info.counters},
                          {"why", info.why},      {"tick_step", info.tickStep},
                          {"plan", info.plan}}
        .dump();
}

std::string RoundLine(const Round& r) {
    nlohmann::json j{{"type", "round"},
                     {"worker", r.worker},
                     {"round", r.round},
                     {"ticks_per_cycle", r.ticksPerCycle},
                     {"clock_moved", r.clockMoved},
                     {"canary", r.canary},
                     {"ticks", r.ticks}};
    // JSON has no NaN: the library would write null, and reading null back as a number throws.
    // With the key left out, the reader's default gives the NaN back.
    if (std::isfinite(r.stateCycles)) j["state_cycles"] = r.stateCycles;
    if (r.processor >= 0) j["processor"] = r.processor;
    if (!r.beside.empty()) j["beside"] = r.beside;
    // The cycles decide for both arrays, so the two are sent together or not at all.
    if (!r.cycles.empty()) {
        j["cycles"] = r.cycles;
        j["instructions"] = r.instructions;
    }
    return j.dump();
}

bool ReadWorkerLine(const std::string& line, Gathered& into, std::string& why) {
    // The false turns exceptions off: text that does not parse comes back as a discarded value,
    // which the next test catches.
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("type")) {
        // Shown as printable text only: a broken worker's bytes must not reach the terminal.
        why = "not a worker line: " + ShownText(line.substr(0, 80));
        return false;
    }
    if (j["type"] == "worker") {
        into.workers.push_back(WorkerInfo{.worker = j.value("worker", 0),
                                          .tscHz = j.value("tsc_hz", 0.0),
                                          .counters = j.value("counters", false),
                                          .why = j.value("why", ""),
                                          .tickStep = j.value("tick_step", 1.0),
                                          .plan = j.value("plan", "")});
        return true;
    }
    // The defaults are those of Round itself, so a key the writer left out reads as a field never
    // set.
    into.rounds.push_back(Round{.worker = j.value("worker", 0),
                                .round = j.value("round", 0),
                                .ticksPerCycle = j.value("ticks_per_cycle", 1.0),
                                .clockMoved = j.value("clock_moved", false),
                                .ticks = j.value("ticks", std::vector<double>{}),
                                .cycles = j.value("cycles", std::vector<double>{}),
                                .instructions = j.value("instructions", std::vector<double>{}),
                                .beside = j.value("beside", std::vector<double>{}),
                                .canary = j.value("canary", 0.0),
                                .stateCycles = j.value("state_cycles", static_cast<double>(NAN)),
                                .processor = j.value("processor", -1)});
    return true;
}

} // namespace lab
