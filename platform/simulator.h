// Counting instead of timing: a program run under Valgrind's callgrind, which counts the
// instructions it executes and simulates its caches and branch predictor. The program marks the
// blocks it wants counted with callgrind's client requests; run natively, those are a few
// instructions that do nothing. Valgrind runs on Linux only: the Windows build has no simulator.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace valbench::platform {

// Valgrind's program, from the PATH: false, with `why`, where there is none.
bool FindValgrind(std::string& program, std::string& why);

// Runs `program` (empty: this program's own executable) under `valgrind` with `options` before
// it and `arguments` after it, and hands each line the program writes to standard output to
// `onLine`. Returns the exit code; -1 when it could not be started, with `why`.
int RunUnderValgrind(const std::string& valgrind, const std::vector<std::string>& options,
                     const std::string& program, const std::vector<std::string>& arguments,
                     const std::function<void(const std::string&)>& onLine, std::string& why);

// Whether this process runs under Valgrind.
bool UnderValgrind();

// Counting from here, from zero (callgrind started with --collect-atstart=no).
void StartCounting();
// Counting stopped, and what was counted since StartCounting written as one dump, whose
// description ends in `label`.
void StopCounting(const char* label);

} // namespace valbench::platform
