// Every call the lab times, by family: integer readers, decimal readers, number writers.
#pragma once

#include "calls_decimal.h"
#include "calls_formatting.h"
#include "calls_integer.h"

namespace lab {} // namespace lab
