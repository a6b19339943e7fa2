#include "page_end.h"

#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace valbench::test {

namespace {

std::size_t PageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// Two pages, readable and writable; null when there is no memory.
char* MapTwoPages(std::size_t page) {
#ifdef _WIN32
    return static_cast<char*>(
        VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
#else
    void* at = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return at == MAP_FAILED ? nullptr : static_cast<char*>(at);
#endif
}

bool ForbidPage(char* at, std::size_t page) {
#ifdef _WIN32
    DWORD old;
    return VirtualProtect(at, page, PAGE_NOACCESS, &old) != 0;
#else
    return mprotect(at, page, PROT_NONE) == 0;
#endif
}

void Unmap(char* base, std::size_t page) {
#ifdef _WIN32
    (void)page;
    VirtualFree(base, 0, MEM_RELEASE);
#else
    munmap(base, 2 * page);
#endif
}

} // namespace

PageEndText::PageEndText(std::string_view bytes) : page_(PageSize()) {
    if (bytes.size() > page_) return;
    char* base = MapTwoPages(page_);
    if (base == nullptr) return;
    char* end = base + page_;
    // The readable page holds garbage before the text, never a zero byte or a digit a scan
    // could take for part of it.
    std::memset(base, 'x', page_);
    if (!bytes.empty()) std::memcpy(end - bytes.size(), bytes.data(), bytes.size());
    if (!ForbidPage(end, page_)) {
        Unmap(base, page_);
        return;
    }
    base_ = base;
    text_ = std::string_view(end - bytes.size(), bytes.size());
}

PageEndText::~PageEndText() {
    if (base_ != nullptr) Unmap(base_, page_);
}

} // namespace valbench::test
