/*
 * Returns zero without touching the arguments, leaving just the call to be timed.
 */
#include "calls_empty.h"

#include "runtime/kept_call.h"

using namespace valbench;

namespace lab {

VALBENCH_KEPT_CALL long double CallEmptyReader(const LabText&) {
    return 0;
}

VALBENCH_KEPT_CALL std::int32_t CallEmptyWriter(long double, char*) {
    return 0;
}

} // namespace lab
