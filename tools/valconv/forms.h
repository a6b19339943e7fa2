// The small text forms valconv reads and writes: hex bytes, 80-bit patterns, decimal counts,
// quoted bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "valbench/valbench.h"

// Hex digits, either case, two per byte, possibly none.
bool ParseHexBytes(std::string_view hex, std::string& bytes);

// "SEEE" and "MMMMMMMMMMMMMMMM": exactly 4 and 16 hex digits.
bool ParsePattern(std::string_view signExponent, std::string_view significand,
                  valbench::extended_bits& bits);

// A decimal signed 32-bit integer, optional sign, nothing else.
bool ParseInt32(std::string_view text, std::int32_t& value);

// "SEEE MMMMMMMMMMMMMMMM", upper-case hex.
std::string FormatPattern(valbench::extended_bits bits);

// The bytes as a readable quoted text: printable ASCII as it is, \r, \n, \t, \", \\ and \xNN.
std::string QuoteBytes(std::string_view bytes);
