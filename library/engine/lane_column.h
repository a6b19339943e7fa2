// The column readers of lane_column.cpp (x86-64 only): each reads texts[0..count) into values
// as val gives them, up to the first text the engine leaves to VAL, and returns how many it
// read. Called only where the processor has the instructions (engine.cpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace valbench::engine {

std::size_t ColumnSsse3(const std::string_view* texts, std::size_t count, long double* values);
std::size_t ColumnAvx512(const std::string_view* texts, std::size_t count, long double* values);

} // namespace valbench::engine
