// udr_core.h - the four functions of tavUDF, called with values laid out as
// the UDR engine's messages hold them.
//
// This header is the seam between the routine layer (tavUDR.cpp, built with
// the server's interface headers) and the function code in src/ (built with
// the module's own ibase.h).  The two declare the same server records, so no
// translation unit includes both: this header uses plain C++ types only, and
// udr_core.cpp builds the records (PARAMDSC, ISC_TIMESTAMP, blobcallback) and
// calls the entry points Power, FDOM, Limpa and StrBlob.
//
// Nothing here allocates, locks or throws.
#ifndef TAVUDF_UDR_CORE_H
#define TAVUDF_UDR_CORE_H

#include <cstddef>
#include <cstdint>

namespace tav::udr {

// How a numeric value is stored in a message (and in a descriptor).
enum class NumKind : std::uint8_t {
    Short,   // 16-bit integer, with a decimal scale
    Long,    // 32-bit integer, with a decimal scale
    Int64,   // 64-bit integer, with a decimal scale
    Float,   // IEEE single
    Double,  // IEEE double
};

// Bytes a value of this kind takes.
constexpr std::size_t SizeOf(NumKind kind) noexcept {
    return kind == NumKind::Short ? 2 : (kind == NumKind::Long || kind == NumKind::Float) ? 4 : 8;
}

// A numeric value in a message: its kind, its scale (integers only; value =
// stored integer * 10^scale) and its address, which need not be aligned.
struct Number {
    NumKind kind;
    std::int8_t scale;
    unsigned char* address;
};

// The value as Power reads it (ReadNumericDesc: the scale applied one step of
// ten at a time, each rounded to double).
double ValueOf(const Number& number) noexcept;

enum class PowerOutcome {
    Finite,     // the result is stored
    Null,       // Power gave NULL: an operand of a type it does not read
    NotFinite,  // the result stored is NaN or an infinity
};

// base^exponent through Power, stored into result (kind Float or Double).
PowerOutcome PowerInto(const Number& base, const Number& exponent, const Number& result) noexcept;

// FDOM on the 8-byte timestamp at in (day number, then 1/10,000 s of the
// day), written to out; in and out may be the same and need not be aligned.
void FirstDayOfMonth(const unsigned char* in, unsigned char* out) noexcept;

// Limpa over the length bytes at in, which may contain NUL bytes (dropped
// like any byte that is not an ASCII letter or digit).  Writes the result to
// out and returns its length, or kNoRoom when it is longer than capacity.
constexpr std::size_t kNoRoom = static_cast<std::size_t>(-1);
std::size_t KeepLettersAndDigits(const unsigned char* in, std::size_t length, unsigned char* out,
                                 std::size_t capacity) noexcept;

// Receives one blob segment of at most 65,535 bytes; called as the server's
// blob_put_segment is.
typedef void (*PutSegment)(void* handle, const unsigned char* bytes, unsigned short length);

// Writes the length bytes at text into a blob through StrBlob, in pieces:
// each run of text without NUL bytes, at most kPieceSize bytes at a time,
// goes through StrBlob, and each run of NUL bytes straight to put.  Every
// byte arrives, in order; an empty text gives one empty segment.
constexpr std::size_t kPieceSize = 4096;
void WriteBlobText(const unsigned char* text, std::size_t length, void* handle,
                   PutSegment put) noexcept;

}  // namespace tav::udr

#endif  // TAVUDF_UDR_CORE_H
