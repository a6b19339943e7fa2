// The decimal readers the lab times: VAL, and the peers a user would pick instead. VAL is itself
// a kept call; each peer is one kept call (VALBENCH_KEPT_CALL).
#pragma once

#include <string_view>

#include "runtime/val.h"
#include "texts.h"
#include "valbench/valbench.h"

namespace lab {

// VAL: the block pushes and calls as the benchmark's own loop does, with no wrapper call in
// between (the peers' calls have none either).
inline long double CallVal(const LabText& t) {
    valbench::PushBorrowed(gLabStack, t.text);
    return valbench::VAL(gLabStack);
}

// valbench::val: what a user of the library pays, the x87 state kept and the bytes read in
// place. The library's function is itself a real call the optimizer cannot see into.
inline long double CallApiVal(const LabText& t) {
    return valbench::val(std::string_view(t.begin, static_cast<std::size_t>(t.end - t.begin)));
}

// valbench::val_many on a column of one: the check's call (the timed block reads the whole
// column in one call, MeasureValMany in registry.h).
inline long double CallApiValMany(const LabText& t) {
    const std::string_view text(t.begin, static_cast<std::size_t>(t.end - t.begin));
    long double value;
    valbench::val_many(&text, 1, &value);
    return value;
}

// A reader that answers "out of range" (from_chars beyond the type's range) or reads nothing
// gives this instead of a value; the check decides whether that was the right answer.
inline constexpr double kNoValue = __builtin_nan("");

double CallFromCharsDouble(const LabText& t);
double CallStrtod(const LabText& t);
long double CallStrtold(const LabText& t);
double CallFastFloat(const LabText& t);
double CallSpiritDouble(const LabText& t);
// Compiled peers: only where their Debian libraries are (the native build).
double CallDoubleConversion(const LabText& t);
double CallAbslFromChars(const LabText& t);

} // namespace lab
