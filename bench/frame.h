// The program frame: everything from the process entry to BenchMain and back to the exit code.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "runtime/x87.h"
#include "timing.h"

namespace valbench {

inline constexpr std::int32_t kThreadSetupFailedExitCode = 255;
inline constexpr std::uint32_t kThreadBlockBytes = 128;

struct StartupValues {
    void* instance;
    const char* commandTail;
    std::int32_t showWindow;
    platform::OsVersion version;
};

// The command line after the program's own name (quoted or not) and the blanks after it.
const char* CommandLineTail(const char* commandLine);

StartupValues CollectStartupValues();

// Runs `benchMain` (instance, 0, command tail, show-window value) inside the frame and gives the
// exit code: its result, or 255 when the per-thread block cannot be had (it then does not run).
//   1. CoInitialize;  2. start-up values;  3. TlsAlloc, GlobalAlloc(zeroed, 128), TlsSetValue;
//   4. zero the module state, load the standing control word;  5. BenchMain;
//   6. nothing is held open on the program's behalf;  7. release the block;  8. CoUninitialize.
template <class Main>
std::int32_t RunFrame(Main benchMain) {
    platform::CoInitialize();
    const StartupValues startup = CollectStartupValues();

    std::int32_t exitCode = kThreadSetupFailedExitCode;
    const std::uint32_t slot = platform::TlsAlloc();
    void* block = slot == platform::kTlsOutOfIndexes
                      ? nullptr
                      : platform::GlobalAlloc(platform::kGlobalZeroInit, kThreadBlockBytes);
    if (block != nullptr) {
        platform::TlsSetValue(slot, block);
        gCarefulSlots = CarefulSlots{};
        x87::LoadStandingControlWord();

        exitCode = benchMain(startup.instance, 0, startup.commandTail, startup.showWindow);

        platform::GlobalFree(block);
        platform::TlsSetValue(slot, nullptr);
        platform::TlsFree(slot);
    }
    platform::CoUninitialize();
    return exitCode;
}

} // namespace valbench
