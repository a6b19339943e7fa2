// What valconv and valbench-lab say of a command line they refuse, in a user's words: an unknown
// option with the known one nearest to it, a number out of its range with the range.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace valbench::cli {

// The known option of `app` nearest to `unknown` ("--tim" -> "--time", "-v" -> "-V"), or ""
// when none is near: at most two edits apart, and fewer than half of the shorter name's
// letters, so that a word of its own is not mistaken for a slip.
std::string NearestOption(const CLI::App& app, const std::string& unknown);

// One line for a command line CLI11 refused, with no program name before it. An unknown option
// (the first of argv[1, argc) that begins with '-' and names none of app's) is said as such,
// with the nearest known one; the rest as CLI11 says it.
std::string Refusal(const CLI::App& app, const CLI::ParseError& e, int argc,
                    const char* const* argv);

// A check that the value is a number (a whole one when `whole`) from `low` to `high`; its refusal
// says so, in words: "--time: a number from 0.05 to 3600, not abc".
CLI::Validator NumberFrom(double low, double high, bool whole = false);

} // namespace valbench::cli
