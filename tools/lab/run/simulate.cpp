/*
 * Counts each cell's block under callgrind and brings the counts back to the parent. RunSimulated
 * starts the program as a worker under Valgrind, with the dumps going to a fresh temporary folder;
 * RunSimulatedWorker announces each cell on standard output, then has a dump made for it. Once the
 * worker has ended, the parent pairs the announced cells with the numbered dumps and parses each
 * with ReadCallgrindDump. The pairing rests on order alone, so the worker must announce and dump
 * its cells in plan order, one dump a cell; the labels are there to prove it.
 */
#include "simulate.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "measure.h"
#include "platform/console.h"
#include "platform/simulator.h"

using namespace valbench;

namespace lab {

namespace {

// Whether `line` begins with `prefix`, and what follows it.
bool StartsWith(const std::string& line, const char* prefix, std::string& rest) {
    // On a mismatch `rest` keeps its old value. A line shorter than the prefix is simply no match,
    // since compare stops at the line's end.
    const std::string p = prefix;
    if (line.compare(0, p.size(), p) != 0) return false;
    rest = line.substr(p.size());
    return true;
}

// A folder of our own for the dumps, in the system's folder for temporary files.
bool MakeDumpFolder(std::filesystem::path& folder, std::string& why) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        why = "no folder for temporary files: " + error.message();
        return false;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "valbench-lab-%08x%08x", random(), random());
        folder = base / name;
        // False without an error means that a folder of this name exists already, so another name
        // is drawn; a real error ends the search at once. The folder must be newly made here,
        // because RunSimulated deletes it with all it holds.
        if (std::filesystem::create_directory(folder, error)) return true;
        if (error) {
            why = "cannot make a folder in " + base.string() + ": " + error.message();
            return false;
        }
    }
    why = "cannot make a folder of its own in " + base.string();
    return false;
}

// A file that cannot be opened reads as empty text, which ReadCallgrindDump then refuses for want
// of its first line, so a missing dump needs no test of its own.
std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The last lines of Valgrind's own messages, for a run that failed.
std::string LogTail(const std::filesystem::path& log) {
    std::istringstream lines(ReadWhole(log));
    std::vector<std::string> kept;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) kept.push_back(line);
    }
    std::string tail;
    // Five kept lines start at index 2. The test comes before the subtraction because sizes are
    // unsigned: with two lines, 2 - 3 would wrap to a huge index.
    for (std::size_t i = kept.size() > 3 ? kept.size() - 3 : 0; i < kept.size(); ++i)
        tail += (tail.empty() ? "" : " / ") + kept[i];
    return tail;
}

// Runs `f` with the stack at one place within its page whatever lies above it. The system puts
// the environment and the arguments on the stack, so a run with another environment would find
// its stack at another offset and the simulated caches, whose first level is indexed by the
// address bits below 4 KiB, would see other conflicts.
template <class F>
__attribute__((noinline)) void AtPageOffset(F&& f) {
    // The gap is the frame's own offset in its page plus 64 bytes: a frame at offset 560 takes
    // 624, one at 1584 takes 1648, and both leave `f` equally far from a page boundary. Inlined,
    // this would measure the caller's frame instead, and the gap would outlive the call.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    void* gap = __builtin_alloca(here % 4096 + 64);
    // Makes the gap look used, so that the compiler cannot drop the allocation.
    asm volatile("" : : "r"(gap) : "memory");
    f();
}

} // namespace

bool ReadCallgrindDump(const std::string& text, std::string& creator, std::string& label,
                       SimulatedCounts& counts, std::string& why) {
    std::istringstream lines(text);
    std::vector<std::string> events;
    std::vector<std::uint64_t> totals;
    bool haveTotals = false;
    label.clear();
    creator.clear();
    std::string line, rest;
    if (!std::getline(lines, line) || line != "# callgrind format") {
        why = "not a callgrind dump";
        return false;
    }
    while (std::getline(lines, line)) {
        if (StartsWith(line, "creator: ", rest)) {
            creator = rest;
        } else if (StartsWith(line, "desc: Trigger: Client Request: ", rest)) {
            // The label is whatever follows the prefix: "cell 3" for the fourth cell.
            label = rest;
        } else if (StartsWith(line, "events: ", rest)) {
            std::istringstream names(rest);
            for (std::string name; names >> name;) events.push_back(name);
        } else if (StartsWith(line, "summary: ", rest)) {
            // Counts at the end that are zero may be left out.
            std::istringstream values(rest);
            for (std::uint64_t v; values >> v;) totals.push_back(v);
            haveTotals = true;
        }
    }
    if (!haveTotals || events.empty()) {
        why = "a callgrind dump without its events or summary";
        return false;
    }
    std::map<std::string, std::uint64_t> by;
    // Names and totals pair up by position: events "Ir Dr Dw" with the summary "100 20" give Dw 0.
    for (std::size_t i = 0; i < events.size(); ++i)
        by[events[i]] = i < totals.size() ? totals[i] : 0;
    for (const char* needed :
         {"Ir", "I1mr", "D1mr", "D1mw", "ILmr", "DLmr", "DLmw", "Bc", "Bcm", "Bi", "Bim"}) {
        // Asks whether the event was named, not whether its count is zero; without this, by[...]
        // below would quietly supply 0 for a missing one.
        if (!by.count(needed)) {
            why = std::string("a callgrind dump without ") + needed +
                  " (run without the cache and branch simulation)";
            return false;
        }
    }
    // `counts` is written only here, after every check, so a refused dump leaves it as it was.
    // Each miss count adds instruction fetches, data reads and data writes: 3, 5 and 2 first-level
    // misses make 10. Branches add the conditional and the indirect ones.
    counts = SimulatedCounts{.instructions = by["Ir"],
                             .l1Misses = by["I1mr"] + by["D1mr"] + by["D1mw"],
                             .llMisses = by["ILmr"] + by["DLmr"] + by["DLmw"],
                             .branches = by["Bc"] + by["Bi"],
                             .mispredicts = by["Bcm"] + by["Bim"]};
    return true;
}

int RunSimulatedWorker(const Plan& plan, std::uint64_t seed) {
    if (!platform::UnderValgrind()) {
        std::cerr << "valbench-lab: a simulated worker runs under callgrind only\n";
        return 2;
    }
    for (std::size_t c = 0; c < plan.cells.size(); ++c) {
        const Cell& cell = plan.cells[c];
        // Both blocks and the label are made before either run, since building them in between
        // would disturb the caches just warmed.
        const CellData warm = RoundData(cell, seed, 0, 0), data = RoundData(cell, seed, 0, 1);
        const std::string label = "cell " + std::to_string(c);
        std::cout << nlohmann::json{{"type", "simulated"},
                                    {"index", c},
                                    {"cell", cell.name},
                                    {"calls", data.Calls()}}
                         .dump()
                  << "\n"
                  << std::flush;
        // One run warms the caches and the predictor, right before the run counted: nothing
        // between them touches other memory.
        AtPageOffset([&] { cell.subject->run(warm); });
        // Goes through AtPageOffset as the warming run did, so both find the stack at the same
        // place in its page.
        AtPageOffset([&] {
            platform::StartCounting();
            cell.subject->run(data);
            platform::StopCounting(label.c_str());
        });
    }
    return 0;
}

bool RunSimulated(const std::string& program, std::vector<std::string> arguments, SimulatedRun& run,
                  std::string& why) {
    std::string valgrind;
    if (!platform::FindValgrind(valgrind, why)) return false;
    std::filesystem::path folder;
    if (!MakeDumpFolder(folder, why)) return false;
    // Callgrind adds ".1", ".2" and so on to this name for the dumps asked for while the program
    // runs.
    const std::filesystem::path out = folder / "callgrind.out", log = folder / "valgrind.log";
    std::vector<std::string> options{
        "--tool=callgrind",          "--cache-sim=yes", "--branch-sim=yes",
        "--collect-atstart=no",      "--dump-line=no",  "--callgrind-out-file=" + out.string(),
        "--log-file=" + log.string()};
    options.insert(options.end(), std::begin(kSimulatedCacheOptions),
                   std::end(kSimulatedCacheOptions));
    arguments.insert(arguments.end(), {"--worker", "0"});

    std::vector<SimulatedCell> cells;
    // The first unexpected line, kept because later ones may only follow from it.
    std::string bad;
    const bool shown = platform::StandardErrorIsTerminal();
    auto take = [&](const std::string& line) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        // The index must equal the number of cells taken so far: after cells 0 and 1 only index 2
        // passes. A lost, repeated or reordered line is thus caught before any dump is matched to
        // the wrong cell.
        if (j.is_object() && j.value("type", "") == "simulated" && j.value("index", -1) >= 0 &&
            j.value("index", std::size_t{0}) == cells.size() && j.contains("cell") &&
            j["cell"].is_string()) {
            cells.push_back({j["cell"], j.value("calls", std::size_t{0}), {}});
            // On a terminal, the cell being counted: a corpus's cells take a second or so each.
            if (shown)
                std::fprintf(stderr, "\r%-72.72s", ("counting " + cells.back().name).c_str());
        } else if (bad.empty()) {
            bad = "not a line of the simulated worker: " + line.substr(0, 80);
        }
    };
    const int code = platform::RunUnderValgrind(valgrind, options, program, arguments, take, why);
    // Blanks out the progress line, which is padded and cut to the same 72 columns.
    if (shown) std::fprintf(stderr, "\r%72s\r", "");
    bool ok = code == 0 && bad.empty();
    if (!ok) {
        // The log lies in the dump folder, so it has to be read before the folder is removed
        // below.
        const std::string tail = LogTail(log);
        why = "exit " + std::to_string(code) + ": " + (bad.empty() ? why : bad) +
              (tail.empty() ? "" : " (valgrind: " + tail + ")");
    }
    // Dump n is callgrind.out.n, in the order of the client requests: cell n - 1.
    for (std::size_t n = 1; ok && n <= cells.size(); ++n) {
        // callgrind.out.1 belongs to cell 0. The loop ends at the first dump that fails, so `why`
        // tells of that one.
        const std::filesystem::path dump = out.string() + "." + std::to_string(n);
        std::string creator, label;
        SimulatedCounts counts;
        if (!ReadCallgrindDump(ReadWhole(dump), creator, label, counts, why)) {
            why = dump.filename().string() + ": " + why;
            ok = false;
        } else if (label != "cell " + std::to_string(n - 1)) {
            why = dump.filename().string() + " is labelled \"" + label + "\", not cell " +
                  std::to_string(n - 1);
            ok = false;
        } else {
            cells[n - 1].counts = counts;
            run.simulator = creator;
        }
    }
    // Reached after success and failure alike. An error in removing the folder is dropped, so that
    // it cannot spoil a good run.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // The cells are handed over only when every dump was read and matched, so the caller never
    // gets a partly counted list.
    if (ok) run.cells = std::move(cells);
    return ok;
}

} // namespace lab
