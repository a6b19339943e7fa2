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

// Stores the lane's bits, or reads the text the portable way where the lanes left it; false
// where that leaves it to VAL too.
[[gnu::always_inline]] inline bool Store(const lanes::Lane& lane, std::string_view text,
                                         long double* to) {
    if (lane.signExponent != kLeftToVal) [[likely]] {
        auto* bytes = reinterpret_cast<unsigned char*>(to);
        std::memcpy(bytes, &lane.significand, 8);
        std::memcpy(bytes + 8, &lane.signExponent, 2);
        return true;
    }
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
        lanes::Lane read[kLanes];
        if (lanes::AnyLetter(bytes, kLanes)) {
            lanes::Read<kLanes, true>(bytes, counts, read);
        } else {
            lanes::Read<kLanes, false>(bytes, counts, read);
        }
        for (int j = 0; j < kLanes; ++j) {
            if (!Store(read[j], texts[i + j], values + i + j)) return i + j;
        }
    }
    for (; i < count; ++i) {
        const std::size_t counts[1] = {texts[i].size()};
        const __m128i bytes[1] = {Load<kMasked>(texts[i].data(), counts[0])};
        lanes::Lane read[1];
        lanes::Read<1, true>(bytes, counts, read);
        if (!Store(read[0], texts[i], values + i)) return i;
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
