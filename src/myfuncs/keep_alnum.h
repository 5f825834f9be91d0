// keep_alnum.h - the alphanumeric filter of Limpa.
#ifndef TAVUDF_MYFUNCS_KEEP_ALNUM_H
#define TAVUDF_MYFUNCS_KEEP_ALNUM_H

#include <cstddef>

namespace tav {

// Copies the bytes of in[0, n) that are ASCII letters or digits (0-9, A-Z,
// a-z), in order, to out and returns how many there are; every other byte,
// NUL included, is dropped.  No character set is consulted.
//
// The result is out[0, k), k the returned count; out[k] may be written too
// (with a byte of no meaning), and nothing else: so out needs room for the
// result and its NUL, however long the input.  No byte before in or from
// in + n on is read, none before out, from out + k + 1 or from out + n on is
// written.  out may equal in (but may not start after it): no byte is
// stored ahead of the last byte read.
//
// Runs the widest of the kernels below that the processor has: the first
// call reads the processor's features (on Windows every call asks the
// system), later calls use what it kept; all kernels give the same result.
std::size_t KeepAlnum(const char* in, std::size_t n, char* out) noexcept;

// KeepAlnum into an output of room bytes, which may be fewer than n: returns
// the count kept, or kNoRoom when they do not all fit.  Nothing is written
// from out + room on, whatever the answer; out[0, room) is scratch.  in and
// out may not overlap.  While the rest of the input might not fit the rest
// of the room, it is filtered in pieces through a buffer on the stack.
constexpr std::size_t kNoRoom = static_cast<std::size_t>(-1);
std::size_t KeepAlnumWithin(const char* in, std::size_t n, char* out, std::size_t room) noexcept;

// The kernels, each with KeepAlnum's contract.  The byte loop runs on every
// target.
std::size_t KeepAlnumBytes(const char* in, std::size_t n, char* out) noexcept;

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TAVUDF_KEEPALNUM_X86 1
// One source file each, compiled for its instruction set: each may only run
// where the processor has it (SSE2 is part of x86-64).
std::size_t KeepAlnumSse2(const char* in, std::size_t n, char* out) noexcept;
std::size_t KeepAlnumSsse3(const char* in, std::size_t n, char* out) noexcept;
std::size_t KeepAlnumAvx2(const char* in, std::size_t n, char* out) noexcept;  // and POPCNT
bool CpuHasSse2() noexcept;
bool CpuHasSsse3() noexcept;
bool CpuHasAvx2() noexcept;  // AVX2 and POPCNT
#else
#define TAVUDF_KEEPALNUM_X86 0
#endif

}  // namespace tav

#endif  // TAVUDF_MYFUNCS_KEEP_ALNUM_H
