#include "engine.h"

#include <atomic>
#include <optional>

#include "bounded_bytes.h"
#include "byte_scan.h"
#include "decimal_scan.h"
#if defined(__x86_64__)
#include "lane_column.h"
#include "short_decimal_avx512.h"
#endif

namespace valbench::engine {

namespace {

// The texts that begin with neither a blank nor "&" (most numbers), the way each path reads
// them; the rest, and those too long for that reading, word by word.
struct PortableShort {
    static Decimal Read(const unsigned char* p, const unsigned char* end) {
        bool tooLong;
        const Decimal decimal = ByteScan(p, end, tooLong);
        return tooLong ? ScanDecimal(PortableBytes(p, end), p, end) : decimal;
    }
};
#if defined(__x86_64__)
struct Avx512Short {
    static Decimal Read(const unsigned char* p, const unsigned char* end) {
        const auto count = static_cast<std::size_t>(end - p);
        // What it leaves (rare: an exponent of five digits or more, or a power beyond the exact
        // ones) goes the portable way, so that both paths take the same texts.
        if (count <= 16) {
            const Decimal decimal = ShortDecimalAvx512(p, count);
            if (decimal.kind != Decimal::kLeftToVal) return decimal;
        }
        return PortableShort::Read(p, end);
    }
};
#endif

// The texts the window leaves, on either path: as the path reads short texts, then word by word.
template <class Short>
Decimal ReadWith(const char* data, std::size_t count) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* const end = p + count;
    return count == 0 || (!IsBlank(*p) && *p != '&') ? Short::Read(p, end)
                                                     : ScanDecimal(PortableBytes(p, end), p, end);
}

#if defined(__x86_64__)
struct Registers {
    std::uint32_t a, b, c, d;
};

Registers Cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    Registers r;
    asm volatile("cpuid" : "=a"(r.a), "=b"(r.b), "=c"(r.c), "=d"(r.d) : "a"(leaf), "c"(subleaf));
    return r;
}

// The system saves the vector registers (OSXSAVE, then XCR0's `states`).
bool SystemSaves(const Registers& one, std::uint32_t states) {
    if (((one.c >> 27) & 1) == 0) return false; // OSXSAVE: XGETBV may be used
    std::uint32_t xcr0Low, xcr0High;
    asm volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    return (xcr0Low & states) == states;
}

// XCR0's SSE, AVX, opmask and ZMM state bits.
constexpr std::uint32_t kAvx512States = 0x2 | 0x4 | 0x20 | 0x40 | 0x80;

// CPUID leaf 7's answer where AVX-512 F, BW and VL are in the processor and the system saves the
// mask and vector registers, none where not. `one` is leaf 1's answer.
std::optional<Registers> Avx512Leaf(const Registers& one) {
    if (Cpuid(0, 0).a < 7 || !SystemSaves(one, kAvx512States)) return std::nullopt;
    const Registers seven = Cpuid(7, 0);
    const bool f = (seven.b >> 16) & 1, bw = (seven.b >> 30) & 1, vl = (seven.b >> 31) & 1;
    if (!f || !bw || !vl) return std::nullopt;
    return seven;
}

// The short reading's: AVX-512 F, BW and VL as above, VBMI2, POPCNT, BMI1, BMI2 and LZCNT.
bool DetectAvx512() {
    const Registers one = Cpuid(1, 0);
    const std::optional<Registers> seven = Avx512Leaf(one);
    if (!seven) return false;
    const bool vbmi2 = (seven->c >> 6) & 1, popcnt = (one.c >> 23) & 1;
    const bool bmi1 = (seven->b >> 3) & 1, bmi2 = (seven->b >> 8) & 1;
    const bool lzcnt = Cpuid(0x80000000, 0).a >= 0x80000001 && ((Cpuid(0x80000001, 0).c >> 5) & 1);
    return vbmi2 && popcnt && bmi1 && bmi2 && lzcnt;
}

// SSSE3 and SSE4.1 (the lanes' reading); with AVX-512 F, BW and VL as above, the masked load too.
ColumnPath DetectColumnPath() {
    const Registers one = Cpuid(1, 0);
    const bool ssse3 = (one.c >> 9) & 1, sse41 = (one.c >> 19) & 1;
    if (!ssse3 || !sse41) return ColumnPath::kPortable;
    return Avx512Leaf(one) ? ColumnPath::kAvx512 : ColumnPath::kSsse3;
}

const bool kAvx512 = DetectAvx512();
#else
constexpr bool kAvx512 = false;
ColumnPath DetectColumnPath() {
    return ColumnPath::kPortable;
}
#endif

// The column path in use, or kUnset before the first column: set then from CPUID, so that a
// column from another library's initialisation, before this one's, is served too.
constexpr std::uint8_t kUnset = 0xFF;
constinit std::atomic<std::uint8_t> gColumnPath{kUnset};

ColumnPath BestColumnPath() {
    static const ColumnPath best = DetectColumnPath();
    return best;
}

// The column text by text, the portable way, up to the first text the engine leaves to VAL.
// Each value is written as its bits (StoreDecimal): the x87 unit is not used.
std::size_t ColumnPortable(const std::string_view* texts, std::size_t count, long double* values) {
    std::size_t i = 0;
    for (; i < count; ++i) {
        const Decimal decimal = ReadPortable(texts[i].data(), texts[i].size());
        if (decimal.kind == Decimal::kLeftToVal) break;
        StoreDecimal(decimal, values + i);
    }
    return i;
}

} // namespace

// Portable until this library's initialisation has read CPUID, then the AVX-512 path where the
// processor and system have it, so that a call from another library's initialisation, before
// this one's, is served too (the same bits either way). Measured on an AMD EPYC with AVX-512,
// the AVX-512 reading of one text beats the portable one on the cold corpora, whose shapes and
// lengths leave the portable reading's branches to chance (docs/conversion.md, "`valbench::val`
// on cold single texts").
constinit std::atomic<bool> gAvx512InUse{false};

namespace {
const bool kAvx512Chosen = (gAvx512InUse.store(kAvx512, std::memory_order_relaxed), kAvx512);
} // namespace

Decimal ReadLonger(const char* data, std::size_t count) {
    return ReadWith<PortableShort>(data, count);
}

Decimal ReadAvx512(const char* data, std::size_t count) {
#if defined(__x86_64__)
    return ReadWith<Avx512Short>(data, count);
#else
    return ReadWith<PortableShort>(data, count);
#endif
}

bool Avx512PathAvailable() {
    return kAvx512;
}

bool UsePath(Path path) {
    if (path == Path::kAvx512 && !Avx512PathAvailable()) return false;
    gAvx512InUse.store(path == Path::kAvx512, std::memory_order_relaxed);
    return true;
}

Path PathInUse() {
    return gAvx512InUse.load(std::memory_order_relaxed) ? Path::kAvx512 : Path::kPortable;
}

ColumnPath ColumnPathInUse() {
    const std::uint8_t path = gColumnPath.load(std::memory_order_relaxed);
    return path == kUnset ? BestColumnPath() : static_cast<ColumnPath>(path);
}

bool ColumnPathAvailable(ColumnPath path) {
    return static_cast<std::uint8_t>(path) <= static_cast<std::uint8_t>(BestColumnPath());
}

bool UseColumnPath(ColumnPath path) {
    if (!ColumnPathAvailable(path)) return false;
    gColumnPath.store(static_cast<std::uint8_t>(path), std::memory_order_relaxed);
    return true;
}

std::size_t ReadColumn(const std::string_view* texts, std::size_t count, long double* values) {
    switch (ColumnPathInUse()) {
#if defined(__x86_64__)
    case ColumnPath::kAvx512:
        return ColumnAvx512(texts, count, values);
    case ColumnPath::kSsse3:
        return ColumnSsse3(texts, count, values);
#endif
    default:
        return ColumnPortable(texts, count, values);
    }
}

} // namespace valbench::engine
