// Texts of 2^31 bytes and more through the public API: read whole, as their mathematical value,
// with no count cut to 32 bits. Linux x86-64 only: a 32-bit process has no room for them.
//
// The texts cost almost no memory: a run of zero bytes is fresh anonymous memory, which reads
// as zeros without being touched, and a run of one digit is one 2 MiB block of it mapped again
// and again side by side.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "valbench/valbench.h"

namespace {

constexpr std::size_t kChunk = std::size_t{2} << 20;

// `count` bytes of memory, zeros until written; unmapped at the end of the scope.
class Mapping {
  public:
    explicit Mapping(std::size_t count) : size_((count + kChunk - 1) / kChunk * kChunk) {
        void* at = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        base_ = at == MAP_FAILED ? nullptr : static_cast<char*>(at);
    }
    ~Mapping() {
        if (base_ != nullptr) munmap(base_, size_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    char* data() const { return base_; }
    std::size_t size() const { return size_; }

  private:
    std::size_t size_;
    char* base_;
};

// Fills the mapping with `byte` by mapping one chunk of it over every chunk of the range.
bool FillWithOneChunk(Mapping& m, char byte) {
    const int fd = memfd_create("valbench-long-text", 0);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(kChunk)) != 0) return false;
    void* first = mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (first == MAP_FAILED) return false;
    std::memset(first, byte, kChunk);
    munmap(first, kChunk);
    bool ok = true;
    for (std::size_t at = 0; ok && at < m.size(); at += kChunk) {
        ok = mmap(m.data() + at, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
    }
    close(fd);
    return ok;
}

constexpr std::size_t kPast31 = (std::size_t{1} << 31) + 16;
constexpr std::size_t kPast32 = (std::size_t{1} << 32) + 1;

TEST(LongTexts, DigitsPastTwoToThe31stAreATooLargeNumber) {
    for (const std::size_t count : {kPast31, kPast32}) {
        SCOPED_TRACE(count);
        Mapping ones(count);
        ASSERT_NE(ones.data(), nullptr);
        ASSERT_TRUE(FillWithOneChunk(ones, '1'));
        const long double v = valbench::val(std::string_view(ones.data(), count));
        EXPECT_EQ(valbench::to_bits(v), (valbench::extended_bits{0x407E, 0x8000000000000000}))
            << "2^127";
    }
}

TEST(LongTexts, ADigitAfterFourGiBOfZeroBytesIsRead) {
    Mapping text(kPast32);
    ASSERT_NE(text.data(), nullptr);
    text.data()[kPast32 - 1] = '7';
    const std::string_view t(text.data(), kPast32);
    EXPECT_EQ(valbench::vall(t), 7);
    EXPECT_EQ(valbench::val64(t), 7);
    EXPECT_EQ(valbench::valf(t), 7.0f);
}

} // namespace
