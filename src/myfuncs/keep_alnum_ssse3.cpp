// keep_alnum_ssse3.cpp - the SSSE3 kernel of the alphanumeric filter,
// compiled with -mssse3: 16-byte blocks packed with a byte shuffle.
#include "keep_alnum.h"
#include "keep_alnum_kernels.h"

#if TAVUDF_KEEPALNUM_X86  // elsewhere this file is empty

namespace tav {

std::size_t KeepAlnumSsse3(const char* in, std::size_t n, char* out) noexcept {
    char* cursor = out;
    for (; n >= 16; n -= 16, in += 16) cursor = PackBlock16(in, cursor);
    return static_cast<std::size_t>(KeepAlnumTail(in, n, cursor) - out);
}

}  // namespace tav

#endif
