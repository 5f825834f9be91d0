// keep_alnum.cpp - the byte-loop kernel of the alphanumeric filter and the
// choice of kernel by the processor's features; see keep_alnum.h.  Compiled
// for the target's baseline: nothing here uses a vector instruction.
#include "keep_alnum.h"

#include <cstring>

#include "keep_alnum_kernels.h"

#if TAVUDF_KEEPALNUM_X86
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <atomic>
#include <cpuid.h>
#endif
#endif

namespace tav {

std::size_t KeepAlnumBytes(const char* in, std::size_t n, char* out) noexcept {
    return static_cast<std::size_t>(KeepAlnumTail(in, n, out) - out);
}

#if TAVUDF_KEEPALNUM_X86

namespace {

constexpr unsigned kHasSse2 = 1, kHasSsse3 = 2, kHasAvx2 = 4;

#if defined(_WIN32)
// The vector extensions the processor has and the system has enabled, as the
// system reports them: a call and a few loads.  Windows versions that predate
// a feature's constant report it absent; every processor with AVX2 has
// POPCNT.
inline unsigned VectorFeatures() noexcept {
    return (IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? kHasSse2 : 0u) |
           (IsProcessorFeaturePresent(36 /* PF_SSSE3_INSTRUCTIONS_AVAILABLE */) ? kHasSsse3 : 0u) |
           (IsProcessorFeaturePresent(40 /* PF_AVX2_INSTRUCTIONS_AVAILABLE */) ? kHasAvx2 : 0u);
}
#else
// The vector extensions the processor has and the system has enabled, read
// with CPUID and XGETBV, the instructions themselves: nothing of the C
// library is needed, so the module runs on every glibc the server does.
// AVX2 counts only where the system saves the YMM registers on a context
// switch (XCR0 has the SSE and AVX state bits), as for the C library's own
// "usable" features.
unsigned ReadVectorFeatures() noexcept {
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    unsigned features = 0;
    if (edx & bit_SSE2) features |= kHasSse2;
    if (ecx & bit_SSSE3) features |= kHasSsse3;
    const bool avxState = (ecx & bit_OSXSAVE) && (ecx & bit_AVX) && [] {
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        return (lo & 6u) == 6u;  // XMM and YMM state
    }();
    if (avxState && (ecx & bit_POPCNT) && __get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        if (ebx & bit_AVX2) features |= kHasAvx2;
    }
    return features;
}

// CPUID is slow (under a hypervisor it leaves the guest), so its answer is
// kept after the first call: a fact about the machine, the same for every
// thread and every call, written with the bit kKnown so that 0 means "not
// read yet".  Two threads that both read it first store the same value.
constexpr unsigned kKnown = 0x80000000u;
std::atomic<unsigned> knownFeatures{0};

inline unsigned VectorFeatures() noexcept {
    unsigned f = knownFeatures.load(std::memory_order_relaxed);
    if (!f) {
        f = ReadVectorFeatures() | kKnown;
        knownFeatures.store(f, std::memory_order_relaxed);
    }
    return f & ~kKnown;
}
#endif

}  // namespace

bool CpuHasSse2() noexcept { return (VectorFeatures() & kHasSse2) != 0; }
bool CpuHasSsse3() noexcept { return (VectorFeatures() & kHasSsse3) != 0; }
bool CpuHasAvx2() noexcept { return (VectorFeatures() & kHasAvx2) != 0; }

std::size_t KeepAlnum(const char* in, std::size_t n, char* out) noexcept {
    const unsigned features = VectorFeatures();
    if (features & kHasAvx2) return KeepAlnumAvx2(in, n, out);
    if (features & kHasSsse3) return KeepAlnumSsse3(in, n, out);
#if defined(__x86_64__) || defined(__SSE2__)
    return KeepAlnumSse2(in, n, out);  // part of the architecture
#else
    if (features & kHasSse2) return KeepAlnumSse2(in, n, out);
    return KeepAlnumBytes(in, n, out);
#endif
}

#else  // no vector kernels on this target

std::size_t KeepAlnum(const char* in, std::size_t n, char* out) noexcept {
    return KeepAlnumBytes(in, n, out);
}

#endif

std::size_t KeepAlnumWithin(const char* in, std::size_t n, char* out, std::size_t room) noexcept {
    std::size_t kept = 0;
    while (n > room - kept) {
        char piece[2048];
        const std::size_t take = n < sizeof piece ? n : sizeof piece;
        const std::size_t k = KeepAlnum(in, take, piece);
        if (k > room - kept) return kNoRoom;
        std::memcpy(out + kept, piece, k);
        kept += k;
        in += take;
        n -= take;
    }
    return kept + KeepAlnum(in, n, out + kept);
}

}  // namespace tav
