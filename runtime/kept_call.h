// Marks a routine that the benchmark times. Its calls must stay real calls: the optimizer may
// neither inline it nor learn from its body that it is pure, or it could merge the identical calls
// of a timed loop into one. It starts on a 64-byte boundary, so its loops keep their place in the
// instruction fetch lines whatever else the program holds, and its tick count does not move with
// unrelated changes. None of this changes what the routine computes.
#pragma once

#if defined(__clang__)
#define VALBENCH_KEPT_CALL __attribute__((noinline, aligned(64)))
#else
#define VALBENCH_KEPT_CALL __attribute__((noinline, noipa, aligned(64)))
#endif
