/*
 * Wraps each peer parser in a call of one shape, from a text to its value. Parsers that report
 * failure separately give kNoValue then, while strtod and strtold hand back whatever the library
 * returns.
 */
#include "calls_decimal.h"

#include <charconv>
#include <cstdlib>

#include <boost/spirit/home/x3.hpp>
#include <fast_float/fast_float.h>

#include "runtime/kept_call.h"

using namespace valbench;

namespace lab {

VALBENCH_KEPT_CALL double CallFromCharsDouble(const LabText& t) {
    double v = 0;
    const auto r = std::from_chars(t.begin, t.end, v);
    return r.ec == std::errc{} ? v : kNoValue;
}

VALBENCH_KEPT_CALL double CallStrtod(const LabText& t) {
    // No end is passed, so a byte that cannot continue the number must follow the text.
    return std::strtod(t.begin, nullptr);
}

VALBENCH_KEPT_CALL long double CallStrtold(const LabText& t) {
    return std::strtold(t.begin, nullptr);
}

VALBENCH_KEPT_CALL double CallFastFloat(const LabText& t) {
    double v = 0;
    const auto r = fast_float::from_chars(t.begin, t.end, v);
    return r.ec == std::errc{} ? v : kNoValue;
}

VALBENCH_KEPT_CALL double CallSpiritDouble(const LabText& t) {
    double v = 0;
    const char* first = t.begin;
    return boost::spirit::x3::parse(first, t.end, boost::spirit::x3::double_, v) ? v : kNoValue;
}

} // namespace lab
