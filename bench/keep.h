// Keeping the optimizer honest about the timed loops, without adding instructions to them.
#pragma once

namespace valbench {

// The compiler forgets what it knew of the value: a loop bound made opaque stays a run-time
// bound, an argument made opaque is not assumed equal on every pass.
template <class T>
inline void ForgetValue(T& value) {
    asm volatile("" : "+r"(value));
}

// The value counts as used: the work that made it cannot be dropped. A float or long double goes
// through memory, the same for every caller.
template <class T>
inline void KeepValue(const T& value) {
    asm volatile("" : : "g"(value));
}

} // namespace valbench
