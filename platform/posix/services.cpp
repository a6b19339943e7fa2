// Linux stand-ins for the Windows services, written to the contract in ../services.h.
#include "../services.h"
#include "../fault_hooks_internal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

// The ELF header of the image this code is linked into, defined by the linker for a program and
// a shared library alike (__executable_start exists in programs only).
extern "C" const char __ehdr_start __attribute__((visibility("hidden")));

namespace valbench::platform {
namespace {

// The report is the program's only output: when it could not be written, the exit code says so.
constexpr std::uint32_t kOutputErrorExitCode = 74; // EX_IOERR
bool gReportLost = false;

// One line on standard error, after the program's name.
void SayOnStandardError(const char* what, int error) {
    if (error != 0) {
        std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, what,
                     std::strerror(error));
    } else {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    }
}

} // namespace

void Sleep(std::uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
        // interrupted by a signal: sleep the rest
    }
}

ProcessHandle GetCurrentProcess() {
    // Like Windows, a pseudo handle that stands for "this process".
    return reinterpret_cast<ProcessHandle>(static_cast<std::intptr_t>(-1));
}

bool SetPriorityClass(ProcessHandle, std::uint32_t priorityClass) {
    // High maps to a raised nice level, which needs privileges; without them the call fails and
    // the caller carries on at the current priority, as on Windows. The user hears of it once:
    // the figures of such a run may be noisier.
    int nice = priorityClass == kHighPriorityClass ? -10 : 0;
    const bool set = setpriority(PRIO_PROCESS, 0, nice) == 0;
    static bool refusalTold = false;
    if (!set && nice < 0 && !refusalTold) {
        refusalTold = true;
        SayOnStandardError("cannot raise the priority (needs root or CAP_SYS_NICE); the tick "
                           "counts may be noisier",
                           0);
    }
    return set;
}

void* GetModuleHandleA(const char*) {
    // No module handles on Linux; the address of this image's start stands in for one.
    return const_cast<char*>(&__ehdr_start);
}

const char* GetCommandLineA() {
    return "";
}

std::int32_t GetStartupShowWindow() {
    return kShowDefault;
}

OsVersion GetVersionExA() {
    return OsVersion{0, 0, 0};
}

std::uint32_t TlsAlloc() {
    if (internal::TakeTlsFailure()) return kTlsOutOfIndexes;
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0) return kTlsOutOfIndexes;
    return static_cast<std::uint32_t>(key);
}

bool TlsSetValue(std::uint32_t slot, void* value) {
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}

void* TlsGetValue(std::uint32_t slot) {
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

bool TlsFree(std::uint32_t slot) {
    return pthread_key_delete(static_cast<pthread_key_t>(slot)) == 0;
}

void* GlobalAlloc(std::uint32_t flags, std::uint32_t bytes) {
    if (internal::TakeGlobalAllocFailure()) return nullptr;
    return (flags & kGlobalZeroInit) ? std::calloc(1, bytes) : std::malloc(bytes);
}

void GlobalFree(void* block) {
    std::free(block);
}

void ExitProcess(std::uint32_t exitCode) {
    if (std::fflush(stdout) != 0 && !gReportLost) {
        gReportLost = true;
        SayOnStandardError("cannot write the report to standard output", errno);
    }
    std::fflush(nullptr);
    if (gReportLost && exitCode == 0) exitCode = kOutputErrorExitCode;
    std::_Exit(static_cast<int>(exitCode));
}

void CoInitialize() {}

void CoUninitialize() {}

namespace {

// Like oleaut32's own cache: a few freed small blocks kept per size for the next request of that
// size, since the run-time makes and frees a short text for every number it writes. A kept
// block's memory stays as it was; the request writes its count and zero byte afresh.
//
// Each thread has a cache of its own, so taking and keeping a block needs no lock: a block freed
// on one thread is kept for that thread's next request, and a thread's kept blocks are freed
// when it ends. (One cache shared by all would hand the same block to two threads at once.)
//
// The sanitizer and fuzz builds keep none: a freed block must be freed for them to catch a
// text used after its release.
#ifndef VALBENCH_NO_BLOCK_CACHE
#define VALBENCH_NO_BLOCK_CACHE 0
#endif
constexpr std::uint32_t kCachedSizes = 64; // blocks of 1 to 64 text bytes
constexpr int kCachedPerSize = VALBENCH_NO_BLOCK_CACHE ? 0 : 4;
struct BlockCache {
    char* blocks[kCachedSizes + 1][4];
    int kept[kCachedSizes + 1];
    bool releaseAtExit; // the thread's end frees the kept blocks
};
// Plain data, so that reaching it costs no check of a constructor or destructor; the first block
// a thread keeps sets up the release at its end instead.
constinit thread_local BlockCache tCache{};

pthread_key_t gCacheKey;
pthread_once_t gCacheKeyOnce = PTHREAD_ONCE_INIT;

void FreeKeptBlocks(void* cache) {
    auto& c = *static_cast<BlockCache*>(cache);
    for (std::uint32_t size = 0; size <= kCachedSizes; ++size) {
        while (c.kept[size] > 0) std::free(c.blocks[size][--c.kept[size]]);
    }
}

[[gnu::noinline]] bool ReleaseAtExit(BlockCache& cache) {
    pthread_once(&gCacheKeyOnce, [] { pthread_key_create(&gCacheKey, FreeKeptBlocks); });
    cache.releaseAtExit = pthread_setspecific(gCacheKey, &cache) == 0;
    return cache.releaseAtExit;
}

char* TakeCachedBlock(BlockCache& cache, std::uint32_t byteCount) {
    if (byteCount > kCachedSizes || cache.kept[byteCount] == 0) return nullptr;
    return cache.blocks[byteCount][--cache.kept[byteCount]];
}

bool KeepBlock(BlockCache& cache, char* base, std::uint32_t byteCount) {
    if (byteCount > kCachedSizes || cache.kept[byteCount] == kCachedPerSize) return false;
    if (!cache.releaseAtExit && !ReleaseAtExit(cache)) return false;
    cache.blocks[byteCount][cache.kept[byteCount]++] = base;
    return true;
}

} // namespace

// Block layout: [uint32 count][count bytes][zero byte]; the caller sees the first text byte.
char* SysAllocStringByteLen(const char* source, std::uint32_t byteCount) {
    if (internal::TextStorageRequestMustFail() || byteCount > 0x7FFFFFF0u) {
        internal::CountTextStorageResult(false);
        return nullptr;
    }
    char* base = TakeCachedBlock(tCache, byteCount);
    if (base == nullptr) {
        base = static_cast<char*>(std::malloc(sizeof(std::uint32_t) + byteCount + 1));
    }
    internal::CountTextStorageResult(base != nullptr);
    if (base == nullptr) return nullptr;
    std::memcpy(base, &byteCount, sizeof byteCount);
    char* text = base + sizeof(std::uint32_t);
    if (source != nullptr) std::memcpy(text, source, byteCount);
    text[byteCount] = '\0';
    return text;
}

void SysFreeString(char* block) {
    if (block == nullptr) return;
    internal::CountTextStorageRelease();
    char* base = block - sizeof(std::uint32_t);
    std::uint32_t byteCount;
    std::memcpy(&byteCount, base, sizeof byteCount);
    if (!KeepBlock(tCache, base, byteCount)) std::free(base);
}

std::int32_t MessageBoxA(const char* text, const char* caption, std::uint32_t) {
    // No display is needed: the box is written to standard output, caption on its own line, then
    // the text exactly as given, and "closed" at once with OK. A box that cannot be written (a
    // full disk, a closed pipe) was not shown: 0, said on standard error, and the process ends
    // with a nonzero code. A closed pipe is an error to report, not a signal that kills.
    std::signal(SIGPIPE, SIG_IGN);
    std::fputs(caption, stdout);
    std::fputc('\n', stdout);
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        if (!gReportLost) SayOnStandardError("cannot write the report to standard output", errno);
        gReportLost = true;
        return 0;
    }
    return kIdOk;
}

} // namespace valbench::platform
