// The integer readers the lab times: ours (VAL stored as a 32-bit integer, VALL, VAL64, Vorn,
// and VALF, their sibling with a float result: it reads fractions too, so its family is decimal,
// but it is timed on integers below 2^24 only, where it is exact) and the peers a user would
// pick instead. Ours are inline wrappers around routines that
// are kept calls already; each peer is one kept call (VALBENCH_KEPT_CALL).
#pragma once

#include <cstdint>

#include "convert/counted_text.h"
#include "convert/vorn.h"
#include "runtime/val.h"
#include "runtime/x87.h"
#include "texts.h"

namespace lab {

inline std::int32_t CallValInt32(const LabText& t) {
    valbench::PushBorrowed(gLabStack, t.text);
    return valbench::x87::StoreRoundedInt32(valbench::VAL(gLabStack));
}
inline std::int32_t CallVall(const LabText& t) {
    return valbench::VALL(t.text);
}
inline float CallValf(const LabText& t) {
    return valbench::VALF(t.text);
}
inline std::int64_t CallVal64(const LabText& t) {
    return valbench::VAL64(t.text);
}
inline std::int32_t CallVorn(const LabText& t) {
    return valbench::Vorn(t.begin);
}
std::int32_t CallFromCharsInt32(const LabText& t);
long CallStrtol(const LabText& t);
std::int32_t CallSpiritInt(const LabText& t);

} // namespace lab
