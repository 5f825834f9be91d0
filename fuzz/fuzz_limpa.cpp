// Limpa on arbitrary bytes, into a separate buffer and in place, against a
// byte loop.  Input and output buffers are exactly as long as the string
// and its NUL, so AddressSanitizer sees a read or write beyond them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "myfuncs.h"
#include "reference.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_limpa: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The string: the bytes up to the first NUL.
    std::size_t n = 0;
    while (n < size && data[n] != 0) ++n;
    std::unique_ptr<char[]> input(new char[n + 1]);
    std::memcpy(input.get(), data, n);
    input[n] = '\0';
    const std::string want = reference::KeepAlnum(input.get());

    // A separate output buffer of the input's length plus one, the room the
    // server gives: Limpa may use all of it (the vector filters store whole
    // 8-byte groups, so bytes after the result's NUL may change), and
    // AddressSanitizer reports a store beyond it.
    std::unique_ptr<char[]> output(new char[n + 1]);
    std::memset(output.get(), 0xEE, n + 1);
    if (Limpa(input.get(), output.get()) != output.get()) Fail("returned another address");
    if (std::memcmp(input.get(), data, n) != 0 || input[n] != '\0') Fail("input was written");
    if (want != output.get()) Fail("wrong result");

    // In place.
    std::unique_ptr<char[]> both(new char[n + 1]);
    std::memcpy(both.get(), input.get(), n + 1);
    if (Limpa(both.get(), both.get()) != both.get()) Fail("in place: returned another address");
    if (want != both.get()) Fail("in place: wrong result");

    // A null input gives ''; a null output is returned as it is.
    char one = 'x';
    if (Limpa(nullptr, &one) != &one || one != '\0') Fail("null input");
    if (Limpa(input.get(), nullptr) != nullptr) Fail("null output");
    return 0;
}
