// Marks a routine that the benchmark times. Its calls must stay real calls: the optimizer may
// neither inline it nor learn from its body that it is pure, or it could merge the identical calls
// of a timed loop into one. This changes nothing of what the routine computes.
#pragma once

#if defined(__clang__)
#define VALBENCH_KEPT_CALL __attribute__((noinline))
#else
#define VALBENCH_KEPT_CALL __attribute__((noinline, noipa))
#endif
