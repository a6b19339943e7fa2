// The lab's exit codes, one list for every command: a script that runs the lab tells from the
// code alone what went wrong.
#pragma once

namespace lab {

inline constexpr int kExitOk = 0;
// A subject gave a wrong answer: it is named, and not timed; the rest of the run stands.
inline constexpr int kExitWrongAnswer = 1;
// The command line, or a file it names, cannot be used: one line on standard error says why.
inline constexpr int kExitUsage = 2;
// A worker process failed, stalled or spoke no protocol: the run has no figures.
inline constexpr int kExitWorker = 3;
// Output could not be written (EX_IOERR of sysexits.h).
inline constexpr int kExitOutput = 74;

} // namespace lab
