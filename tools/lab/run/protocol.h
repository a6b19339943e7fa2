// How a worker tells the parent what it measured: one JSON object a line on its standard
// output, a line about the worker first, then a line per round.
#pragma once

#include <string>

#include "round.h"

namespace lab {

std::string WorkerLine(const WorkerInfo& info);
std::string RoundLine(const Round& round);
// Adds what the line says; false with `why` when it is no line of the protocol.
bool ReadWorkerLine(const std::string& line, Gathered& into, std::string& why);

} // namespace lab
