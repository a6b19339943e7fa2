/*
 * Reads an integer from the start of the text with each library's own parser, in base ten.
 */
#include "calls_integer.h"

#include <charconv>
#include <cstdlib>

#include <boost/spirit/home/x3.hpp>

#include "runtime/kept_call.h"

using namespace valbench;

namespace lab {

VALBENCH_KEPT_CALL std::int32_t CallFromCharsInt32(const LabText& t) {
    std::int32_t v = 0;
    // The result code is dropped: an out-of-range text leaves v untouched, so "2147483648" gives
    // 0.
    std::from_chars(t.begin, t.end, v);
    return v;
}

VALBENCH_KEPT_CALL long CallStrtol(const LabText& t) {
    return std::strtol(t.begin, nullptr, 10);
}

VALBENCH_KEPT_CALL std::int32_t CallSpiritInt(const LabText& t) {
    std::int32_t v = 0;
    const char* first = t.begin;
    boost::spirit::x3::parse(first, t.end, boost::spirit::x3::int_, v);
    return v;
}

} // namespace lab
