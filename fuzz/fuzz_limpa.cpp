// Limpa and every kernel of its filter that this processor can run, on
// arbitrary bytes, into a separate buffer and in place, against the byte
// loop of test/reference.  Every buffer is exactly as long as the call may
// use, so AddressSanitizer sees a read or write beyond it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "myfuncs.h"
#include "reference.h"
#include "tavUDF.h"

namespace {

[[noreturn]] void Fail(const char* who, const char* what) {
    std::fprintf(stderr, "fuzz_limpa: %s: %s\n", who, what);
    std::abort();
}

struct Kernel {
    const char* name;
    std::size_t (*fn)(const char*, std::size_t, char*) noexcept;
    bool (*available)() noexcept;
};

bool Always() noexcept { return true; }

const Kernel kKernels[] = {
    {"KeepAlnum", &tav::KeepAlnum, &Always},
    {"KeepAlnumBytes", &tav::KeepAlnumBytes, &Always},
#if TAVUDF_KEEPALNUM_X86
    {"KeepAlnumSse2", &tav::KeepAlnumSse2, &tav::CpuHasSse2},
    {"KeepAlnumSsse3", &tav::KeepAlnumSsse3, &tav::CpuHasSsse3},
    {"KeepAlnumAvx2", &tav::KeepAlnumAvx2, &tav::CpuHasAvx2},
#endif
};

// The entry point on the bytes up to the first NUL, with an output buffer of
// exactly the input's size and its NUL, and in place.
void CheckEntryPoint(const std::uint8_t* data, std::size_t size) {
    std::size_t n = 0;
    while (n < size && data[n] != 0) ++n;
    std::unique_ptr<char[]> input(new char[n + 1]);
    std::memcpy(input.get(), data, n);
    input[n] = '\0';
    const std::string want = reference::KeepAlnum(input.get());

    std::unique_ptr<char[]> output(new char[n + 1]);
    std::memset(output.get(), 0xEE, n + 1);
    if (Limpa(input.get(), output.get()) != output.get()) Fail("Limpa", "returned another address");
    if (std::memcmp(input.get(), data, n) != 0 || input[n] != '\0') Fail("Limpa", "input written");
    if (want != output.get()) Fail("Limpa", "wrong result");

    // An output only as long as the result and its NUL, as a CSTRING result
    // shorter than the argument gets: nothing may be written past it.
    std::unique_ptr<char[]> exact(new char[want.size() + 1]);
    if (Limpa(input.get(), exact.get()) != exact.get()) Fail("Limpa", "exact: another address");
    if (want != exact.get()) Fail("Limpa", "exact: wrong result");

    std::unique_ptr<char[]> both(new char[n + 1]);
    std::memcpy(both.get(), input.get(), n + 1);
    if (Limpa(both.get(), both.get()) != both.get()) Fail("Limpa", "in place: another address");
    if (want != both.get()) Fail("Limpa", "in place: wrong result");

    // A null input gives ''; a null output is returned as it is.
    char one = 'x';
    if (Limpa(nullptr, &one) != &one || one != '\0') Fail("Limpa", "null input");
    if (Limpa(input.get(), nullptr) != nullptr) Fail("Limpa", "null output");
}

// Each kernel on all the bytes, NULs included, into a buffer of exactly n
// bytes, into one of the result and one byte more, and in place.
void CheckKernels(const std::uint8_t* data, std::size_t n, const std::string& want) {
    const char* const bytes = reinterpret_cast<const char*>(data);
    for (const Kernel& k : kKernels) {
        if (!k.available()) continue;
        std::unique_ptr<char[]> input(new char[n]);
        std::memcpy(input.get(), bytes, n);
        std::unique_ptr<char[]> output(new char[n]);
        const std::size_t kept = k.fn(input.get(), n, output.get());
        if (std::memcmp(input.get(), bytes, n) != 0) Fail(k.name, "input written");
        if (std::string_view(output.get(), kept) != want) Fail(k.name, "wrong result");
        // Room for the result and one byte more only.
        const std::size_t room = want.size() < n ? want.size() + 1 : n;
        std::unique_ptr<char[]> exact(new char[room]);
        if (k.fn(input.get(), n, exact.get()) != want.size() ||
            std::string_view(exact.get(), want.size()) != want)
            Fail(k.name, "exact output: wrong result");
        const std::size_t keptInPlace = k.fn(input.get(), n, input.get());
        if (std::string_view(input.get(), keptInPlace) != want) Fail(k.name, "in place: wrong result");
    }
}

// The bounded filter into exactly the room the result needs, and one byte
// less, which it must refuse.
void CheckWithin(const std::uint8_t* data, std::size_t n, const std::string& want) {
    const char* const bytes = reinterpret_cast<const char*>(data);
    std::unique_ptr<char[]> exact(new char[want.size()]);
    const std::size_t kept = tav::KeepAlnumWithin(bytes, n, exact.get(), want.size());
    if (kept != want.size() || std::string_view(exact.get(), kept) != want)
        Fail("KeepAlnumWithin", "wrong result");
    if (!want.empty()) {
        std::unique_ptr<char[]> shorter(new char[want.size() - 1]);
        if (tav::KeepAlnumWithin(bytes, n, shorter.get(), want.size() - 1) != tav::kNoRoom)
            Fail("KeepAlnumWithin", "a result that does not fit was not refused");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckEntryPoint(data, size);
    const std::string want =
        reference::KeepAlnum(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckKernels(data, size, want);
    CheckWithin(data, size, want);
    return 0;
}
