// The call's own cost: a subject of each shape that does nothing but be called. Kept from
// inlining like every other call, and its result stored the same way, so its ticks are what
// every other figure of that shape spends on the call itself, its argument and its store.
#pragma once

#include <cstdint>

#include "texts.h"

namespace lab {

long double CallEmptyReader(const LabText& t);                  // 0
std::int32_t CallEmptyWriter(long double number, char* buffer); // 0, nothing written

} // namespace lab
