// No entry point allocates on any path: malloc, calloc, realloc and
// aligned_alloc are wrapped at link time and operator new is replaced, all
// counting, and the counter must not move across a loop of calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "desc_fixture.h"
#include "myfuncs.h"
#include "tavUDF.h"

namespace {
// Initialised from a constant, so it is ready before any dynamic initialiser that may already call
// operator new; atomic, so that allocations on other threads are counted correctly.
std::atomic<long> g_allocations{0};
}

extern "C" {
// Names fixed by the linker's --wrap option: references to malloc go to __wrap_malloc, and
// __real_malloc reaches the C library's own. Without that option for each of the four functions,
// the __real_ names do not link.
void* __real_malloc(std::size_t);
void* __real_calloc(std::size_t, std::size_t);
void* __real_realloc(void*, std::size_t);
void* __real_aligned_alloc(std::size_t, std::size_t);
void* __wrap_malloc(std::size_t n) {
    ++g_allocations;
    return __real_malloc(n);
}
void* __wrap_calloc(std::size_t n, std::size_t m) {
    ++g_allocations;
    return __real_calloc(n, m);
}
void* __wrap_realloc(void* p, std::size_t n) {
    ++g_allocations;
    return __real_realloc(p, n);
}
void* __wrap_aligned_alloc(std::size_t a, std::size_t n) {
    ++g_allocations;
    return __real_aligned_alloc(a, n);
}
}

// Calls __real_malloc so that one new counts once; going through malloc would count it twice. A
// size of 0 becomes 1 because operator new must not return null.
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = __real_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

void Put(void*, const ISC_UCHAR*, ISC_USHORT) {}

TEST(NoAllocation, EveryPathOfEveryEntryPoint) {
    // Counter sanity: the wrapping does see an allocation made here.
    long before = g_allocations.load();
    ::operator delete(::operator new(16));
    ASSERT_EQ(g_allocations.load(), before + 1);
    // The volatile pointer keeps the compiler from dropping the malloc and free pair, which would
    // leave the count at before + 1.
    void* (*volatile allocate)(std::size_t) = &std::malloc;
    std::free(allocate(16));
    ASSERT_EQ(g_allocations.load(), before + 2);

    // Every value serves as base and as exponent, 81 pairs in all, among them -8 ^ 0.5, a zero
    // base with a zero exponent, and the dtype_quad operand.
    TestDesc doubles[] = {Double(2.0), Double(-8.0), Double(0.5), Double(0.0), Long(12345, -2),
                          Short(3), Int64(3000000000), Real(1.5f), TestDesc(dtype_quad)};
    TestDesc nullArg = Long(1);
    nullArg.desc.dsc_flags = DSC_null;
    ISC_TIMESTAMP stamps[] = {{60369, 495101234}, {51574, 864000000}, {-678576, 0},
                              {2973484, 5}, {INT32_MIN, 0xFFFFFFFFu}, {INT32_MAX, 0}};
    blobcallback blob{};
    int handle = 0;
    blob.blob_handle = &handle;
    blob.blob_put_segment = &Put;
    char text[] = "S\xC3\xA3o Paulo 123.456.789-09";
    char out[sizeof text];

    // Read after the fixtures are built. From here to the final check nothing else may allocate,
    // including the TestDesc made in the loop, so no assertion belongs inside it.
    const long start = g_allocations.load();
    for (int round = 0; round < 100; ++round) {
        for (auto& b : doubles)
            for (auto& e : doubles) {
                // Odd rounds ask for a double and even rounds for a single, so both result types
                // meet every pair.
                TestDesc r(round % 2 ? dtype_double : dtype_real);
                Power(&b.desc, &e.desc, &r.desc);
                Power(&b.desc, &nullArg.desc, &r.desc);
            }
        // Copied by value because FDOM writes in place; each round starts from the same stamps.
        for (ISC_TIMESTAMP ts : stamps) FDOM(&ts);
        FDOM(nullptr);
        Limpa(text, out);
        Limpa(nullptr, out);
        StrBlob(text, &blob);
        StrBlob(text, nullptr);
    }
    EXPECT_EQ(g_allocations.load(), start);
}

}  // namespace
