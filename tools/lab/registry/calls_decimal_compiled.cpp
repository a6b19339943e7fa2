// The decimal peers that come as compiled Debian libraries: built only where those libraries are.
#include <absl/strings/charconv.h>
#include <double-conversion/double-conversion.h>

#include "calls_decimal.h"
#include "runtime/kept_call.h"

using namespace valbench;

namespace lab {

VALBENCH_KEPT_CALL double CallDoubleConversion(const LabText& t) {
    static const double_conversion::StringToDoubleConverter converter(
        double_conversion::StringToDoubleConverter::NO_FLAGS, 0.0, 0.0, "inf", "nan");
    int processed = 0;
    return converter.StringToDouble(t.begin, static_cast<int>(t.end - t.begin), &processed);
}

VALBENCH_KEPT_CALL double CallAbslFromChars(const LabText& t) {
    double v = 0;
    const auto r = absl::from_chars(t.begin, t.end, v);
    return r.ec == std::errc{} ? v : kNoValue;
}

} // namespace lab
