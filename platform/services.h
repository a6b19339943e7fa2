// The operating-system services the run-time and the programs call, under their Windows names.
//
// On Windows each routine is a thin wrapper of the real kernel32/ole32/oleaut32/user32 call; on
// Linux it is our own stand-in with the same contract. Nothing outside platform/ includes a system
// header for these services, so the rest of the code is the same on both platforms.
#pragma once

#include <cstdint>

namespace valbench::platform {

// ---- kernel32: pauses and priority ----

// Pauses the calling thread for at least `milliseconds`; 0 gives up the rest of the time slice.
void Sleep(std::uint32_t milliseconds);

inline constexpr std::uint32_t kNormalPriorityClass = 0x20;
inline constexpr std::uint32_t kHighPriorityClass = 0x80;

using ProcessHandle = void*;
ProcessHandle GetCurrentProcess();
// Sets the priority class of the whole process. The benchmark ignores the result.
bool SetPriorityClass(ProcessHandle process, std::uint32_t priorityClass);

// ---- kernel32: start-up values ----

void* GetModuleHandleA(const char* moduleName);
// The full command line; the frame cuts the program's own name off.
const char* GetCommandLineA();

inline constexpr std::int32_t kShowDefault = 10;
// The show-window value the process was started with: wShowWindow when STARTF_USESHOWWINDOW is
// set, otherwise kShowDefault (SW_SHOWDEFAULT).
std::int32_t GetStartupShowWindow();

struct OsVersion {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t build;
};
OsVersion GetVersionExA();

// ---- kernel32: thread-local storage and global memory ----

inline constexpr std::uint32_t kTlsOutOfIndexes = 0xFFFFFFFFu;
inline constexpr std::uint32_t kGlobalZeroInit = 0x40;

std::uint32_t TlsAlloc();
bool TlsSetValue(std::uint32_t slot, void* value);
void* TlsGetValue(std::uint32_t slot);
bool TlsFree(std::uint32_t slot);

void* GlobalAlloc(std::uint32_t flags, std::uint32_t bytes);
void GlobalFree(void* block);

[[noreturn]] void ExitProcess(std::uint32_t exitCode);

// ---- ole32 ----

void CoInitialize();
void CoUninitialize();

// ---- oleaut32: text storage ----
//
// A block is laid out as a 32-bit byte count, the bytes, then a zero byte; the returned address is
// that of the first byte, so the count lies in the four bytes before it. `source` may be null,
// which leaves the bytes unset. A failed request returns null and makes no block.
char* SysAllocStringByteLen(const char* source, std::uint32_t byteCount);
// Gives a block back. Null is ignored.
void SysFreeString(char* block);

// ---- user32 ----

inline constexpr std::int32_t kIdOk = 1;
// Shows a modal message box with no owner window and returns the identifier of the button that
// closed it (0 when the box could not be shown).
std::int32_t MessageBoxA(const char* text, const char* caption, std::uint32_t style);

} // namespace valbench::platform
