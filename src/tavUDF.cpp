// tavUDF - external functions for the Firebird server.
//
// The server loads this module (tavUDF.so, tavUDF.dll) into its own process
// and calls the four entry points below from any of its threads.  Each takes
// addresses of records the server owns for the length of the call, writes its
// result into one of them and returns that record's address.
//
//   Power(base, exponent, result)      all three BY DESCRIPTOR
//       base^exponent as DOUBLE PRECISION (or FLOAT, if the result descriptor
//       says so).  Arguments may be SMALLINT, INTEGER or BIGINT with any
//       scale (NUMERIC/DECIMAL), FLOAT or DOUBLE PRECISION.  A NULL argument
//       or one of any other type gives NULL.  x^0 = 1; 0^x = 0 for x > 0;
//       integral exponents by repeated squaring; others through logarithms
//       in 80-bit precision.  NaN and infinities are stored as computed.
//
//   StrBlob(text, blob)                CSTRING by reference, BLOB
//       Writes text, without its NUL, into the blob the server created.
//       Nothing for a null text or a blob with no handle.
//
//   Limpa(input, output)               CSTRING, CSTRING (RETURNS PARAMETER 2)
//       Keeps the bytes 0-9, A-Z and a-z, in order; drops every other byte,
//       whatever the character set.  A null input gives ''.
//
//   FDOM(timestamp)                    TIMESTAMP by reference, overwritten
//       The first day of the timestamp's month, same time of day to the
//       millisecond (the tenth-of-a-millisecond digit is cleared; an invalid
//       time of day becomes midnight).  A null address is returned as is, so
//       SQL NULL gives NULL; a date outside years 1 to 9999 is left as it was.
//
// Load and unload run no code of the module's own: there are no
// constructors, no destructors and no state.  The C++ runtime's heap is
// thread-safe from the start, so there is no threading mode to switch on at
// load; and since no entry point allocates or throws on any path, the heap is
// not even touched by a call.
//
// Exports: exactly the four names above, case-sensitive, C linkage and the C
// calling convention.  ELF builds compile with hidden visibility and link with
// tavUDF.map; Windows builds list names and ordinals in tavUDF.def.
#include <cstddef>

#include "ibase.h"
#include "myfuncs.h"

// The records must have the server's layout on every target.
static_assert(sizeof(ISC_TIMESTAMP) == 8, "ISC_TIMESTAMP is two 32-bit fields");
static_assert(offsetof(ISC_TIMESTAMP, timestamp_time) == 4, "ISC_TIMESTAMP layout");
static_assert(offsetof(PARAMDSC, dsc_scale) == 1 && offsetof(PARAMDSC, dsc_length) == 2 &&
                  offsetof(PARAMDSC, dsc_sub_type) == 4 && offsetof(PARAMDSC, dsc_flags) == 6 &&
                  offsetof(PARAMDSC, dsc_address) == 8,
              "PARAMDSC layout");
constexpr std::size_t kPtr = sizeof(void*);
constexpr std::size_t AlignUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }
static_assert(offsetof(blobcallback, blob_handle) == kPtr &&
                  offsetof(blobcallback, blob_number_segments) == 2 * kPtr &&
                  offsetof(blobcallback, blob_max_segment) == 2 * kPtr + 4 &&
                  offsetof(blobcallback, blob_total_length) == 2 * kPtr + 8 &&
                  offsetof(blobcallback, blob_put_segment) == AlignUp(2 * kPtr + 12, kPtr) &&
                  offsetof(blobcallback, blob_lseek) == AlignUp(2 * kPtr + 12, kPtr) + kPtr,
              "blobcallback layout");
