// valconv's batch protocol: one input line in, exactly one output line out.
//
//   val|vall|valf|val64|vorn [HEX]     the text's bytes as hex digits (either case, may be empty)
//   str SEEE MMMMMMMMMMMMMMMM N keep|drop
//
//   val    -> "SEEE MMMMMMMMMMMMMMMM"   vall, val64, vorn -> decimal
//   valf   -> the float's 8 hex digits  str -> the text as NumToText makes it
//   a malformed line -> "error: " and a reason
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "operations.h"

// Kept from one line to the next, so a line allocates nothing once the buffers have grown.
struct BatchState {
    Arguments arguments;
};

// Writes the output line for `line` (without its line end) into `out`, replacing what it held;
// false for a malformed line, whose output is then "error: ...".
bool BatchLine(std::string_view line, BatchState& state, std::string& out);

// Reads `in` to its end and writes one line per input line to `out`, flushing at the end, or
// after every line when `flushEachLine`. Returns 0, or 1 when any line was malformed.
int RunBatch(std::FILE* in, std::FILE* out, bool flushEachLine);
