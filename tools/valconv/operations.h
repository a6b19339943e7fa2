// valconv's operations in one table: each row's name, its help line, what it reads and how it
// writes its result, for the command line and for the batch protocol alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms.h"

// What an operation works on: a text's bytes, or (str) an 80-bit value, a digit count and the
// blank setting.
struct Arguments {
    std::string bytes;
    valbench::extended_bits bits{};
    std::int32_t digits = valbench::report_digits;
    bool keepBlank = true;
};

// Why str's fields were refused.
enum class StrError { kNone, kPattern, kDigits, kBlank };

struct OperationRow {
    const char* name;
    const char* help; // one line for --help
    bool readsText;   // TEXT... on the command line, the text's hex bytes in a batch line;
                      // otherwise str's fields
    std::string (*shown)(const Arguments&);            // the result as the command line shows it
    void (*batch)(const Arguments&, std::string& out); // the result as one batch output line
};

// val, vall, valf, val64, vorn, str.
extern const OperationRow kOperations[6];

const OperationRow* FindOperation(std::string_view name);

// str's fields: the pattern, the digit count ("15" when left out) and "keep" or "drop".
StrError ParseStrFields(std::string_view signExponent, std::string_view significand,
                        std::string_view digits, std::string_view blank, Arguments& into);
