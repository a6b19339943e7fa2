// Test entry: the run-time's numeric routines rely on the standing x87 control word, which the
// programs' frame loads before anything else runs; the tests load it the same way.
#include <gtest/gtest.h>

#include "platform/fault_hooks.h"
#include "runtime/x87.h"

using namespace valbench;

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    x87::LoadStandingControlWord();
    platform::WatchTextStorage(); // every test may count blocks or make a request fail
    return RUN_ALL_TESTS();
}
