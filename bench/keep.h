// Keeping the optimizer honest about the timed loops, without adding instructions to them.
#pragma once

// The compiler forgets what it knew of the value: a loop bound made opaque stays a run-time
// bound, an argument made opaque is not assumed equal on every pass.
template <class T>
inline void ForgetValue(T& value) {
    asm volatile("" : "+r"(value));
}
