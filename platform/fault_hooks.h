// Test hooks of the platform layer: counters of the text storage and armed failures.
//
// Inert unless a test arms them; the programs never do. They let the out-of-memory paths of the
// run-time and the frame's failed thread set-up be tested on both platforms.
#pragma once

#include <cstdint>

namespace valbench::platform {

struct TextStorageCounters {
    std::int64_t allocations; // successful SysAllocStringByteLen calls
    std::int64_t releases;    // SysFreeString calls with a block
    std::int64_t failures;    // requests that yielded no block
    std::int64_t live;        // allocations - releases
};

// Turns the counting and the armed failures of the text storage on, for the whole process and
// from now on: before it, requests are neither counted nor failed. Test entry calls it; the two
// below call it too.
void WatchTextStorage();

// The counts of the calling thread's requests and releases since the watching began.
TextStorageCounters ReadTextStorageCounters();

// Makes the calling thread's `nth` text storage request from now fail (1 = the next one).
// 0 disarms.
void ArmTextStorageFailure(std::int64_t nth);

// Makes the next TlsAlloc return kTlsOutOfIndexes.
void ArmTlsFailure();
// Makes the next GlobalAlloc return null.
void ArmGlobalAllocFailure();
// Makes the next OpenCoreCounters fail, as on a machine whose counters are not open to programs.
void ArmCounterOpenFailure();

} // namespace valbench::platform
