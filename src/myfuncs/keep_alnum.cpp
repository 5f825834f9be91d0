// keep_alnum.cpp - the byte-loop kernel of the alphanumeric filter and the
// choice of kernel by the processor's features; see keep_alnum.h.  Compiled
// for the target's baseline: nothing here uses a vector instruction.
#include "keep_alnum.h"

#include <cstring>

#include "keep_alnum_kernels.h"

#if TAVUDF_KEEPALNUM_X86
#if defined(__GLIBC__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 33)
#define _Bool bool  // the header spells C's boolean type, which clang++ rejects
#include <sys/platform/x86.h>
#undef _Bool
#define TAVUDF_CPU_GLIBC 1
#endif
#endif
#if !defined(TAVUDF_CPU_GLIBC) && defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#endif
#ifndef TAVUDF_CPU_GLIBC
#define TAVUDF_CPU_GLIBC 0
#endif

namespace tav {

std::size_t KeepAlnumBytes(const char* in, std::size_t n, char* out) noexcept {
    return static_cast<std::size_t>(KeepAlnumTail(in, n, out) - out);
}

#if TAVUDF_KEEPALNUM_X86

namespace {

constexpr unsigned kHasSse2 = 1, kHasSsse3 = 2, kHasAvx2 = 4;

// The vector extensions the processor has and the system has enabled, read
// on every call from a record kept outside the module: with glibc the one its
// dynamic loader fills at process start, on Windows the system's.  Reading it
// is a call and a few loads, and the module keeps no state and runs no code
// at load for it.  Other C libraries fall back on the compiler's runtime.
inline unsigned VectorFeatures() noexcept {
#if TAVUDF_CPU_GLIBC
    return (CPU_FEATURE_ACTIVE(SSE2) ? kHasSse2 : 0u) |
           (CPU_FEATURE_ACTIVE(SSSE3) ? kHasSsse3 : 0u) |
           (CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT) ? kHasAvx2 : 0u);
#elif defined(_WIN32)
    // Windows versions that predate a feature's constant report it absent;
    // every processor with AVX2 has POPCNT.
    return (IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? kHasSse2 : 0u) |
           (IsProcessorFeaturePresent(36 /* PF_SSSE3_INSTRUCTIONS_AVAILABLE */) ? kHasSsse3 : 0u) |
           (IsProcessorFeaturePresent(40 /* PF_AVX2_INSTRUCTIONS_AVAILABLE */) ? kHasAvx2 : 0u);
#else
    return (__builtin_cpu_supports("sse2") ? kHasSse2 : 0u) |
           (__builtin_cpu_supports("ssse3") ? kHasSsse3 : 0u) |
           (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") ? kHasAvx2 : 0u);
#endif
}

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
