#include "engine.h"

#include <atomic>

#include "bounded_bytes.h"
#include "byte_scan.h"
#include "decimal_scan.h"
#if defined(__x86_64__)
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

// AVX-512 F, BW, VL and VBMI2 in the processor, and the system saving the mask and vector
// registers (OSXSAVE, then XCR0's SSE, AVX, opmask and ZMM bits).
bool DetectAvx512() {
    if (Cpuid(0, 0).a < 7) return false;
    const Registers one = Cpuid(1, 0);
    if (((one.c >> 27) & 1) == 0) return false; // OSXSAVE: XGETBV may be used
    std::uint32_t xcr0Low, xcr0High;
    asm volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    constexpr std::uint32_t kStates = 0x2 | 0x4 | 0x20 | 0x40 | 0x80;
    if ((xcr0Low & kStates) != kStates) return false;
    const Registers seven = Cpuid(7, 0);
    const bool f = (seven.b >> 16) & 1, bw = (seven.b >> 30) & 1, vl = (seven.b >> 31) & 1;
    const bool vbmi2 = (seven.c >> 6) & 1, popcnt = (one.c >> 23) & 1;
    return f && bw && vl && vbmi2 && popcnt;
}

const bool kAvx512 = DetectAvx512();
#else
constexpr bool kAvx512 = false;
#endif

// The portable path is the default on every processor. The AVX-512 one, where CPUID finds it, was
// measured beside it on an AMD EPYC with AVX-512: no cheaper on the cold corpora (within the
// noise of a busy machine, 60-100 ticks a text either way) and about 45 ticks dearer on a hot
// text ("0.1": 73 against 27 ticks a call, its masks and compress a longer chain than the byte
// loop's learnt branches). It stays for processors where that balance differs, and for the
// tests that hold it to the same bits.

} // namespace

// Off until a caller asks for it (UsePath), so that a call from another library's
// initialisation, before this one's, is served too.
constinit std::atomic<bool> gAvx512InUse{false};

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

} // namespace valbench::engine
