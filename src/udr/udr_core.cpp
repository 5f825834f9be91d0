// udr_core.cpp - builds the server records from message values and calls the
// function code; see udr_core.h.
#include "udr_core.h"

#include <cmath>
#include <cstring>

#include "fb_descriptors.h"
#include "ibase.h"
#include "myfuncs.h"

namespace tav::udr {

namespace {

ISC_UCHAR DescType(NumKind kind) noexcept {
    switch (kind) {
        case NumKind::Short: return dtype_short;
        case NumKind::Long: return dtype_long;
        case NumKind::Int64: return dtype_int64;
        case NumKind::Float: return dtype_real;
        case NumKind::Double: return dtype_double;
    }
    return 0;  // not reached: every kind is listed
}

// The descriptor the server would pass BY DESCRIPTOR for this value.
PARAMDSC Descriptor(const Number& number) noexcept {
    PARAMDSC desc;
    desc.dsc_dtype = DescType(number.kind);
    desc.dsc_scale = number.kind == NumKind::Float || number.kind == NumKind::Double
                         ? static_cast<signed char>(0)
                         : number.scale;
    desc.dsc_length = static_cast<ISC_USHORT>(SizeOf(number.kind));
    desc.dsc_sub_type = 0;
    desc.dsc_flags = 0;
    desc.dsc_address = number.address;
    return desc;
}

}  // namespace

double ValueOf(const Number& number) noexcept {
    const PARAMDSC desc = Descriptor(number);
    double value = 0;
    ReadNumericDesc(&desc, value);
    return value;
}

PowerOutcome PowerInto(const Number& base, const Number& exponent, const Number& result) noexcept {
    PARAMDSC b = Descriptor(base);
    PARAMDSC e = Descriptor(exponent);
    PARAMDSC r = Descriptor(result);
    Power(&b, &e, &r);
    if (r.dsc_flags & DSC_null) return PowerOutcome::Null;
    double stored = 0;
    if (ReadFloatDesc(&r, stored) < 0) return PowerOutcome::Null;  // result not a float kind
    return std::isfinite(stored) ? PowerOutcome::Finite : PowerOutcome::NotFinite;
}

void FirstDayOfMonth(const unsigned char* in, unsigned char* out) noexcept {
    ISC_TIMESTAMP ts;
    std::memcpy(&ts, in, sizeof ts);
    FDOM(&ts);
    std::memcpy(out, &ts, sizeof ts);
}

std::size_t KeepLettersAndDigits(const unsigned char* in, std::size_t length, unsigned char* out,
                                 std::size_t capacity) noexcept {
    // Limpa reads a NUL-terminated string: the input goes through it in
    // pieces copied to a small buffer, cut at NUL bytes and every kPiece bytes.
    constexpr std::size_t kPiece = 512;
    char piece[kPiece + 1];
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < length) {
        std::size_t n = length - i < kPiece ? length - i : kPiece;
        if (const void* nul = std::memchr(in + i, 0, n))
            n = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - (in + i));
        if (n == 0) {  // a NUL byte: not a letter or digit
            ++i;
            continue;
        }
        std::memcpy(piece, in + i, n);
        piece[n] = '\0';
        i += n;
        Limpa(piece, piece);
        const std::size_t kept = std::strlen(piece);
        if (kept > capacity - written) return kNoRoom;
        std::memcpy(out + written, piece, kept);
        written += kept;
    }
    return written;
}

void WriteBlobText(const unsigned char* text, std::size_t length, void* handle,
                   PutSegment put) noexcept {
    static const ISC_UCHAR kZeros[64] = {};
    blobcallback blob{};
    blob.blob_handle = handle;
    blob.blob_put_segment = put;

    char piece[kPieceSize + 1];
    if (length == 0) {
        piece[0] = '\0';
        StrBlob(piece, &blob);
        return;
    }
    std::size_t i = 0;
    while (i < length) {
        if (text[i] == 0) {  // a run of NUL bytes, which StrBlob cannot carry
            std::size_t n = 1;
            while (i + n < length && text[i + n] == 0 && n < sizeof kZeros) ++n;
            put(handle, kZeros, static_cast<unsigned short>(n));
            i += n;
            continue;
        }
        std::size_t n = length - i < kPieceSize ? length - i : kPieceSize;
        if (const void* nul = std::memchr(text + i, 0, n))
            n = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - (text + i));
        std::memcpy(piece, text + i, n);
        piece[n] = '\0';
        StrBlob(piece, &blob);
        i += n;
    }
}

}  // namespace tav::udr
