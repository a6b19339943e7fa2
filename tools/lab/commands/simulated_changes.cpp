#include "simulated_changes.h"

#include <cmath>
#include <map>
#include <span>

#include "tools/lab/report/columns.h"
#include "tools/lab/report/format.h"
#include "tools/lab/verdict/verdict.h"

namespace lab {

std::vector<SimulatedChange> SimulatedChanges(const std::vector<CellResult>& old,
                                              const std::vector<CellResult>& now,
                                              std::vector<std::string>* only) {
    std::map<std::string, const CellResult*> newByName;
    for (const CellResult& b : now) newByName[b.name] = &b;
    std::vector<SimulatedChange> changes;
    for (const CellResult& a : old) {
        const auto it = newByName.find(a.name);
        if (it == newByName.end()) {
            if (only) only->push_back(a.name);
            continue;
        }
        const CellResult& b = *it->second;
        newByName.erase(it);
        SimulatedChange c{a.name,
                          a.SimulatedCyclesPerCall(),
                          b.SimulatedCyclesPerCall(),
                          a.SimulatedPerCall(a.simulated.instructions),
                          b.SimulatedPerCall(b.simulated.instructions),
                          0,
                          0,
                          ""};
        c.change = c.newCycles / c.oldCycles - 1;
        c.instructionsChange = c.newInstructions / c.oldInstructions - 1;
        c.verdict = VerdictText(SimulatedVerdict(c.instructionsChange, c.change));
        changes.push_back(c);
    }
    if (only) {
        for (const auto& [name, cell] : newByName) only->push_back(name);
    }
    return changes;
}

namespace {

Estimate Only(double value) {
    return Estimate{value, NAN, NAN};
}

// clang-format off
constexpr ColumnOf<SimulatedChange> kSimulatedChangeColumns[] = {
    // heading        key                   unit decimals data width interval-width interval counters
    {"old sim cyc",   "old_simulated_cycles", "", 3, 3, 13, 0, false, false, [](const SimulatedChange& c) { return Only(c.oldCycles); }},
    {"new sim cyc",   "new_simulated_cycles", "", 3, 3, 13, 0, false, false, [](const SimulatedChange& c) { return Only(c.newCycles); }},
    {"change",        "change",             "",  0, 0, 10, 0, false, false, nullptr, [](const SimulatedChange& c) { return SignedPercent(c.change, 3); }},
    {"instr change",  "instructions_change", "", 0, 0, 14, 0, false, false, nullptr, [](const SimulatedChange& c) { return SignedPercent(c.instructionsChange, 3); }},
    {"verdict",       "verdict",            "",  0, 0, 0,  0, false, false, nullptr, [](const SimulatedChange& c) { return c.verdict; }, true},
};
// clang-format on

} // namespace

void PrintSimulatedChanges(std::ostream& out, const std::vector<SimulatedChange>& changes) {
    out << "per call; sim cycles = " << CycleEstimateText() << "; called: a change of "
        << Fixed(kSimulatedLeastChange * 100, 1) << " % or more in the instructions, or of "
        << Fixed(kSimulatedLeastCyclesChange * 100, 1) << " % in the sim cycles\n";
    const std::span<const ColumnOf<SimulatedChange>> columns = kSimulatedChangeColumns;
    out << TableHeading(columns, false) << "\n";
    for (const SimulatedChange& c : changes) out << TableLine(columns, false, c.name, c) << "\n";
}

} // namespace lab
