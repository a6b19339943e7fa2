// Every call the lab times, by family: integer readers, decimal readers, number writers, and
// the empty calls.
#pragma once

#include "calls_decimal.h"
#include "calls_empty.h"
#include "calls_formatting.h"
#include "calls_integer.h"

namespace lab {} // namespace lab
