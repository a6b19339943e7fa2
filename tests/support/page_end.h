// Bytes laid at the very end of a readable page, with a page after it that no read may touch:
// a scan that reads one byte past a text's end faults there at once instead of reading
// whatever happens to follow. Natively mmap and mprotect, on Windows VirtualAlloc and
// VirtualProtect.
#pragma once

#include <cstddef>
#include <string_view>

namespace valbench::test {

class PageEndText {
  public:
    // `bytes` must fit in one page; nothing, not even a zero byte, follows them.
    explicit PageEndText(std::string_view bytes);
    ~PageEndText();
    PageEndText(const PageEndText&) = delete;
    PageEndText& operator=(const PageEndText&) = delete;

    // False when the system gave no memory or refused to protect it.
    bool ok() const { return base_ != nullptr; }
    // The bytes where they lie; for an empty text, the address of the unreadable page.
    std::string_view text() const { return text_; }

  private:
    char* base_ = nullptr;
    std::size_t page_ = 0;
    std::string_view text_;
};

} // namespace valbench::test
