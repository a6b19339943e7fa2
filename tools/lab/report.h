// The lab's outputs: a table for people, CSV and JSON for programs, an SVG chart, the goals.
#pragma once

#include <ostream>
#include <string>

#include "lab.h"

void PrintTable(std::ostream& out, const LabResult& result);
void PrintCsv(std::ostream& out, const LabResult& result);
std::string ToJson(const LabResult& result, const std::string& date);
std::string ToSvg(const LabResult& result, const std::string& date);

struct GoalResult {
    std::string name;
    double measured; // NaN when a subject could not be timed
    double target;
};

// "goal NAME measured X target Y met" (or "missed").
std::string GoalLine(const GoalResult& goal);
