// valconv's batch protocol: one input line in, exactly one output line out.
//
//   val|vall|valf|val64|vorn [HEX]     the text's bytes as hex digits (either case, may be empty)
//   str SEEE MMMMMMMMMMMMMMMM N keep|drop
//
//   val    -> "SEEE MMMMMMMMMMMMMMMM"   vall, val64, vorn -> decimal
//   valf   -> the float's 8 hex digits  str -> the text as NumToText makes it
//   a malformed line -> "error: " and a reason
//
// Blanks at the end of a line are no part of it, for every operation alike. A line longer than
// kMaxBatchLine bytes is answered "error: line too long" without being held, and the lines
// after it are answered as usual.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "operations.h"

// 64 MiB of hex, a text of 32 MiB: far beyond any number, and room to spare in a 32-bit process
// (the line, its bytes and the run-time's copy of them).
inline constexpr std::size_t kMaxBatchLine = std::size_t{64} << 20;

// Kept from one line to the next, so a line allocates nothing once the buffers have grown.
struct BatchState {
    Arguments arguments;
};

// Writes the output line for `line` (without its line end) into `out`, replacing what it held;
// false for a malformed line, whose output is then "error: ...".
bool BatchLine(std::string_view line, BatchState& state, std::string& out);

// Reads `in` to its end and writes one line per input line to `out`, flushing at the end, or
// after every line when `flushEachLine`. Returns 0, 1 when any line was malformed, or 74 when
// reading `in` or writing `out` failed; that is said in one line on `err`. The answers written
// before a read error stand; after a write error nothing more is read.
int RunBatch(std::FILE* in, std::FILE* out, bool flushEachLine, std::ostream& err,
             std::size_t maxLine = kMaxBatchLine);
