// tavUDF - external functions for the Firebird server.
//
// The server loads this module (tavUDF.so, tavUDF.dll) into its own process
// and calls the four entry points below from any of its threads.  Each takes
// addresses of records the server owns for the length of the call, writes its
// result into one of them and returns that record's address.  Each is a thin
// shim: it reads the server's records, calls the value-level core
// (myfuncs/myfuncs.h, shared with the UDR module) and writes the result back.
//
//   Power(base, exponent, result)      all three BY DESCRIPTOR
//       base^exponent as DOUBLE PRECISION (or FLOAT, if the result descriptor
//       says so).  Each argument may be SMALLINT, INTEGER, BIGINT or INT128
//       (Firebird 4.0 and later) with any scale (NUMERIC, DECIMAL), FLOAT,
//       DOUBLE PRECISION, DECFLOAT(16) or DECFLOAT(34) (Firebird 4.0 and
//       later): the types of myfuncs/numeric_types.h, read as NumberToDouble
//       reads them (the scale applied one step of ten at a time).
//       A NULL argument or one of any other type gives NULL (dsc_flags =
//       DSC_null, nothing else written), and so does a result declared of
//       any type but DOUBLE PRECISION or FLOAT, which Power does not write.
//       Otherwise the result is tav::Power of the two values (power.h) and
//       the result's dsc_scale is set to 0.
//       A DOUBLE PRECISION result stores NaN and infinities as computed (the
//       server refuses them with an error); a FLOAT result that is not
//       finite, which the server would take as it is, is NULL instead
//       (dsc_flags = DSC_null, no value written).
//
//   StrBlob(text, blob)                CSTRING by reference, BLOB
//       Writes text, without its NUL, into the blob the server created: one
//       segment for any text under 64 KiB, 65,535-byte segments for a longer
//       one (segments.h).  Nothing for a null text, record, handle or
//       callback.
//
//   Limpa(input, output)               CSTRING, CSTRING (RETURNS PARAMETER 2)
//       Keeps the bytes 0-9, A-Z and a-z, in order, then a NUL; drops every
//       other byte, whatever the character set (keep_alnum.h).  output may
//       be input; nothing is written past the result's NUL, so an output
//       as long as the result and its NUL suffices.
//       A null input gives ''; a null output is returned as it is.
//
//   FDOM(timestamp)                    TIMESTAMP by reference, overwritten
//       The first day of the timestamp's month, same time of day to the
//       millisecond (the tenth-of-a-millisecond digit is cleared; an invalid
//       time of day becomes midnight; calendar.h).  A null address is
//       returned as is, so SQL NULL gives NULL; a date outside years 1 to
//       9999 is left as it was.
//
// None allocates, none throws, none keeps a pointer after returning.  Load
// and unload run no code of the module's own: there are no constructors and
// no destructors, and the only data that changes is Limpa's record of the
// processor's features, written by the first call (the same value by any
// thread; keep_alnum.cpp).  The C++ runtime's heap is thread-safe from the
// start, so there is no threading mode to switch on at load; and since no
// entry point allocates or throws on any path, the heap is not even touched
// by a call.  On ELF targets the module is built without exceptions
// (cmake/core.cmake; the Windows DLLs keep them, and no entry point throws
// there either) and links only what the entry points reach.
//
// Exports: exactly the four names above, case-sensitive, C linkage and the C
// calling convention, declared in tavUDF.h.  Their one list, with the
// Windows ordinals 1 to 4 in its order, is src/exports.cmake: the build
// makes the ELF version script and the Windows module definition from it,
// and ELF builds compile with hidden visibility.
#include "tavUDF.h"

#include <cstddef>
#include <cstring>

#include "fb_descriptors.h"
#include "myfuncs.h"
#include "record_layout.h"
#include "tav_version.h"

// The module's name and version, for `strings tavUDF.so`; kept by the linker
// (retain) though no code reads it.  The Windows DLL has its version
// resource instead.
#if defined(__ELF__)
[[gnu::used, gnu::retain]] static const char kModuleVersion[] = "tavUDF " TAV_VERSION;
#endif

// The records must have the server's layout on every target.
TAVUDF_ASSERT_RECORD_LAYOUT(blobcallback);

extern "C" {

PARAMDSC* TAVUDF_CALL Power(PARAMDSC* base, PARAMDSC* exponent, PARAMDSC* result) noexcept {
    if (result == nullptr) return result;
    if (!tav::IsFloatDesc(result) || base == nullptr || (base->dsc_flags & DSC_null) || exponent == nullptr ||
        (exponent->dsc_flags & DSC_null)) {
        result->dsc_flags = DSC_null;
        return result;
    }
    double b = 0, e = 0;
    if (!tav::ReadNumericDesc(base, b) || !tav::ReadNumericDesc(exponent, e)) {
        result->dsc_flags = DSC_null;
        return result;
    }
    const double r = tav::Power(b, e);
    result->dsc_scale = 0;
    // The server checks a DOUBLE PRECISION result for NaN and infinities and
    // refuses it with its own error, but takes a FLOAT result as it is: one
    // that is not finite would reach tables and indexes, so it is NULL.
    if (result->dsc_dtype == dtype_real && !tav::FitsSingle(r)) {
        result->dsc_flags = DSC_null;
        return result;
    }
    tav::WriteFloatDesc(result, r);
    return result;
}

BLOBCALLBACK TAVUDF_CALL StrBlob(const char* text, BLOBCALLBACK blob) noexcept {
    if (blob == nullptr || blob->blob_handle == nullptr || blob->blob_put_segment == nullptr ||
        text == nullptr)
        return blob;
    tav::PutSegments(reinterpret_cast<const ISC_UCHAR*>(text), std::strlen(text),
                     [blob](const ISC_UCHAR* bytes, ISC_USHORT length) {
                         blob->blob_put_segment(blob->blob_handle, bytes, length);
                     });
    return blob;
}

char* TAVUDF_CALL Limpa(const char* input, char* output) noexcept {
    if (output == nullptr) return output;
    if (input == nullptr) {
        *output = '\0';
        return output;
    }
    output[tav::KeepAlnum(input, std::strlen(input), output)] = '\0';
    return output;
}

ISC_TIMESTAMP* TAVUDF_CALL FDOM(ISC_TIMESTAMP* timestamp) noexcept {
    if (timestamp != nullptr) tav::FirstOfMonth(timestamp->timestamp_date, timestamp->timestamp_time);
    return timestamp;
}

}  // extern "C"
