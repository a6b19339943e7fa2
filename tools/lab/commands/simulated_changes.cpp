/*
 * Pairs the cells of two simulated runs by name and works out how far each one moved per call, in
 * estimated cycles and in instructions. Each match is taken out of a map of the newer run, so what
 * is left there at the end has no partner in the older one. The finished rows, each with its
 * verdict as text, then go to the shared column table.
 */
#include "simulated_changes.h"

#include <cmath>
#include <map>

#include "tools/lab/report/columns.h"
#include "tools/lab/report/format.h"
#include "tools/lab/report/reporter.h"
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
        // Without this the loop after this one would report matched cells as missing from `old`.
        newByName.erase(it);
        SimulatedChange c{a.name,
                          a.SimulatedCyclesPerCall(),
                          b.SimulatedCyclesPerCall(),
                          a.SimulatedPerCall(a.simulated.instructions),
                          b.SimulatedPerCall(b.simulated.instructions),
                          0,
                          0,
                          ""};
        // A fraction, not a percentage: 200 cycles before and 190 now give 190 / 200 - 1 = -0.05.
        c.change = c.newCycles / c.oldCycles - 1;
        c.instructionsChange = c.newInstructions / c.oldInstructions - 1;
        c.verdict = VerdictText(SimulatedVerdict(c.instructionsChange, c.change));
        changes.push_back(c);
    }
    if (only) {
        // These follow the names missing from `now`, and come sorted, as the map keeps them.
        for (const auto& [name, cell] : newByName) only->push_back(name);
    }
    return changes;
}

void PrintSimulatedChanges(std::ostream& out, const std::vector<SimulatedChange>& changes) {
    out << "per call; sim cycles = " << CycleEstimateText() << "; called: a change of "
        << Fixed(kSimulatedLeastChange * 100, 1) << " % or more in the instructions, or of "
        << Fixed(kSimulatedLeastCyclesChange * 100, 1) << " % in the sim cycles\n";
    WriteChanges(out, SimulatedChangeColumns(), changes);
}

} // namespace lab
