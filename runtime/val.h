// VAL: the run-time's general text-to-number conversion, to an 80-bit extended value.
//
// It reads the longest beginning of the text that forms a number, after blanks (space, TAB, LF):
// a decimal number (sign, digits with at most one point, an exponent after E, e, D or d) or,
// after "&", a whole number in radix 2, 8 or 16. Anything else gives zero; nothing is reported.
#pragma once

#include "kept_call.h"
#include "text.h"

// Converts the text on top of `stack`, read in place, then pops it with PopRelease: an owned
// text is freed, a borrowed one left alone. Allocates nothing.
VALBENCH_KEPT_CALL long double VAL(TempStack& stack);
