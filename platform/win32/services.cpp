// The real Windows services behind ../services.h.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include "../fault_hooks_internal.h"
#include "../services.h"

namespace valbench::platform {

// The leading :: in these wrappers reaches the system's routine; without it the name would mean
// the wrapper itself, which would call itself without end.
void Sleep(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

ProcessHandle GetCurrentProcess() {
    return ::GetCurrentProcess();
}

bool SetPriorityClass(ProcessHandle process, std::uint32_t priorityClass) {
    return ::SetPriorityClass(static_cast<HANDLE>(process), priorityClass) != 0;
}

void* GetModuleHandleA(const char* moduleName) {
    return ::GetModuleHandleA(moduleName);
}

const char* GetCommandLineA() {
    return ::GetCommandLineA();
}

std::int32_t GetStartupShowWindow() {
    STARTUPINFOA info{};
    info.cb = sizeof info;
    ::GetStartupInfoA(&info);
    // wShowWindow carries a value only when the flag is set.
    return (info.dwFlags & STARTF_USESHOWWINDOW) ? info.wShowWindow : kShowDefault;
}

OsVersion GetVersionExA() {
    OSVERSIONINFOA info{};
    // The system reads the structure's size to tell its version, so it is set before the call.
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExA(&info);
#pragma GCC diagnostic pop
    // From Windows 8.1 on, the numbers depend on what the program's manifest declares, and a
    // failed call leaves them zero.
    return OsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

std::uint32_t TlsAlloc() {
    // A failure asked for through the hooks looks like the system's own, so the caller takes its
    // usual error path.
    if (internal::TakeTlsFailure()) return kTlsOutOfIndexes;
    return ::TlsAlloc();
}

bool TlsSetValue(std::uint32_t slot, void* value) {
    return ::TlsSetValue(slot, value) != 0;
}

// Null can mean an unset slot as well as a failed call.
void* TlsGetValue(std::uint32_t slot) {
    return ::TlsGetValue(slot);
}

bool TlsFree(std::uint32_t slot) {
    return ::TlsFree(slot) != 0;
}

void* GlobalAlloc(std::uint32_t flags, std::uint32_t bytes) {
    if (internal::TakeGlobalAllocFailure()) return nullptr;
    return ::GlobalAlloc(flags, bytes);
}

void GlobalFree(void* block) {
    ::GlobalFree(static_cast<HGLOBAL>(block));
}

void ExitProcess(std::uint32_t exitCode) {
    ::ExitProcess(exitCode);
}

void CoInitialize() {
    ::CoInitialize(nullptr);
}

void CoUninitialize() {
    ::CoUninitialize();
}

char* SysAllocStringByteLen(const char* source, std::uint32_t byteCount) {
    if (internal::TextStorageRequestMustFail()) {
        // A forced failure is counted just as a real one is below.
        internal::CountTextStorageResult(false);
        return nullptr;
    }
    BSTR block = ::SysAllocStringByteLen(source, byteCount);
    internal::CountTextStorageResult(block != nullptr);
    return reinterpret_cast<char*>(block);
}

void SysFreeString(char* block) {
    // Returns before the count, so that releasing null is not counted as a block given back.
    if (block == nullptr) return;
    internal::CountTextStorageRelease();
    ::SysFreeString(reinterpret_cast<BSTR>(block));
}

std::int32_t MessageBoxA(const char* text, const char* caption, std::uint32_t style) {
    return ::MessageBoxA(nullptr, text, caption, style);
}

} // namespace valbench::platform
