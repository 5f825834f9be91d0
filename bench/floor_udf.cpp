// benchfloor - the cheapest external functions the server can call, one for
// each calling convention of tavUDF's entry points.  Each does the least its
// convention allows, so a query through one of them costs what the server's
// call machinery costs: the floor that a tavUDF function is measured against.
// Built for the benchmarks only; never installed.
#include <cstring>

#include "ibase.h"

#define FLOOR_EXPORT extern "C" __attribute__((visibility("default")))

// Three descriptors, as Power: writes the constant 1 into a DOUBLE PRECISION
// result (NULL for any other result type).
FLOOR_EXPORT PARAMDSC* FloorDescriptor(PARAMDSC*, PARAMDSC*, PARAMDSC* result) noexcept {
    if (result == nullptr) return result;
    if (result->dsc_dtype != dtype_double) {
        result->dsc_flags = DSC_null;
        return result;
    }
    const double one = 1.0;
    std::memcpy(result->dsc_address, &one, sizeof one);
    return result;
}

// A timestamp by reference, as FDOM: returned as it came.
FLOOR_EXPORT ISC_TIMESTAMP* FloorTimestamp(ISC_TIMESTAMP* timestamp) noexcept { return timestamp; }

// Two CSTRINGs, the second returned, as Limpa: the empty string.
FLOOR_EXPORT char* FloorCstring(const char*, char* output) noexcept {
    if (output != nullptr) *output = '\0';
    return output;
}

// A CSTRING and a blob, as StrBlob: the blob left empty.
FLOOR_EXPORT BLOBCALLBACK FloorBlob(const char*, BLOBCALLBACK blob) noexcept { return blob; }
