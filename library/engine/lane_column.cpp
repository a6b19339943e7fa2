// A column of texts read kLanes at a time with vectors (lane_decimal.h), for processors with
// SSSE3 and SSE4.1, the bytes loaded with plain loads or, with AVX-512, one masked load. Only
// the functions here are compiled for those instructions; engine.cpp calls them only where
// CPUID says the processor (and, for AVX-512, the system) has them.
#include "lane_column.h"

#include "lane_decimal.h"

namespace valbench::engine {

namespace {

template <bool kMasked>
__attribute__((target("ssse3,sse4.1"), always_inline)) inline __m128i Load(const char* data,
                                                                           std::size_t count) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    return kMasked ? lanes::LoadMasked(p, count) : lanes::LoadPlain(p, count);
}

// A text the lanes left, read the portable way; false where that leaves it to VAL too.
[[gnu::noinline]] bool ReadLeft(std::string_view text, long double* to) {
    const Decimal decimal = ReadPortable(text.data(), text.size());
    if (decimal.kind == Decimal::kLeftToVal) return false;
    StoreDecimal(decimal, to);
    return true;
}

template <bool kMasked>
__attribute__((target("ssse3,sse4.1"))) std::size_t Column(const std::string_view* texts,
                                                           std::size_t count, long double* values) {
    constexpr int kLanes = lanes::kLanes;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        __m128i bytes[kLanes];
        std::size_t counts[kLanes];
        for (int j = 0; j < kLanes; ++j) {
            counts[j] = texts[i + j].size();
            bytes[j] = Load<kMasked>(texts[i + j].data(), counts[j]);
        }
        const std::uint32_t left = lanes::AnyLetter(bytes, kLanes)
                                       ? lanes::Read<kLanes, true>(bytes, counts, values + i)
                                       : lanes::Read<kLanes, false>(bytes, counts, values + i);
        if (left != 0) [[unlikely]] {
            for (int j = 0; j < kLanes; ++j) {
                if ((left >> j & 1) != 0 && !ReadLeft(texts[i + j], values + i + j)) return i + j;
            }
        }
    }
    for (; i < count; ++i) {
        const std::size_t counts[1] = {texts[i].size()};
        const __m128i bytes[1] = {Load<kMasked>(texts[i].data(), counts[0])};
        if (lanes::Read<1, true>(bytes, counts, values + i) != 0 && !ReadLeft(texts[i], values + i))
            return i;
    }
    return i;
}

} // namespace

std::size_t ColumnSsse3(const std::string_view* texts, std::size_t count, long double* values) {
    return Column<false>(texts, count, values);
}

std::size_t ColumnAvx512(const std::string_view* texts, std::size_t count, long double* values) {
    return Column<true>(texts, count, values);
}

} // namespace valbench::engine
