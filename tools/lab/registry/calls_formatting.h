// The number writers the lab times: NumToText, and the peers a user would pick instead. Each is
// one kept call (VALBENCH_KEPT_CALL) that writes into `buffer` (64 bytes); NumToText makes its
// text and frees it again, as the benchmark's report does.
#pragma once

#include <cstdint>
#include <string>

namespace lab {

std::int32_t CallNumToText(long double number, char* buffer);
std::int32_t CallSnprintf(long double number, char* buffer);
std::int32_t CallToChars(long double number, char* buffer);
std::int32_t CallFmtLongDouble(long double number, char* buffer);
std::int32_t CallFmtDouble(long double number, char* buffer);
// valbench::num_to_text with the report's digits: the length of the std::string it returns.
std::int32_t CallApiNumToText(long double number, char* buffer);
// What NumToText and valbench::num_to_text write, for the check (the timed calls keep only the
// length).
std::string NumToTextOf(long double number);
std::string ApiNumToTextOf(long double number);

} // namespace lab
