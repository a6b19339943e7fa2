// What valconv asks of the run-time, and the small text forms it reads and writes: hex bytes,
// 80-bit patterns, decimal counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text.h"
#include "runtime/x87.h"

enum class Operation { kVal, kVall, kValf, kVal64, kVorn, kStr };

// The operation named `name` ("val", "vall", "valf", "val64", "vorn", "str"); false if none.
bool ParseOperation(std::string_view name, Operation& operation);

// Hex digits, either case, two per byte, possibly none.
bool ParseHexBytes(std::string_view hex, std::string& bytes);

// "SEEE" and "MMMMMMMMMMMMMMMM": exactly 4 and 16 hex digits.
bool ParsePattern(std::string_view signExponent, std::string_view significand, x87::Bits& bits);

// A decimal signed 32-bit integer, optional sign, nothing else.
bool ParseInt32(std::string_view text, std::int32_t& value);

// "SEEE MMMMMMMMMMMMMMMM", upper-case hex.
std::string FormatPattern(x87::Bits bits);

// The bytes as a readable quoted text: printable ASCII as it is, \r, \n, \t, \", \\ and \xNN.
std::string QuoteBytes(std::string_view bytes);

// A text in the run-time's block layout held in storage of our own, reused from one text to the
// next, so converting a line allocates nothing. The variable it gives is borrowed: never release.
class TextHolder {
  public:
    DynString Set(std::string_view bytes);

  private:
    std::vector<std::uint32_t> storage_; // 32-bit units keep the count aligned
};

// The results, as the batch protocol writes them.
x87::Bits ValPattern(const DynString& text);
std::int32_t VornOfBytes(std::string_view bytes, std::string& scratch); // up to the first zero
std::string NumToTextString(x87::Bits bits, std::int32_t digits, bool keepBlank);
