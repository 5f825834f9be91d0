// The module's declarations of the server's records and type codes, printed
// one per line.  Compiled twice by check-headers.sh: once against the
// module's own src/ibase.h and src/udr/sql_types.h, once (with
// TAVUDF_SERVER_HEADERS) against the ibase.h that Firebird 4.0's
// development package installs; the two outputs must be the same.
#include <cstddef>
#include <cstdio>

#ifdef TAVUDF_SERVER_HEADERS
#include <ibase.h>
#else
#include "ibase.h"
#include "sql_types.h"
#endif

#include "layout.h"

#define TAV_PRINT(name) std::printf("%s %ld\n", #name, static_cast<long>(name))

int main() {
    RecordLayout layout;
    TAVUDF_FILL_LAYOUT(&layout, blobcallback);
    for (std::size_t v : layout.paramdsc) std::printf("PARAMDSC %zu\n", v);
    for (std::size_t v : layout.timestamp) std::printf("ISC_TIMESTAMP %zu\n", v);
    for (std::size_t v : layout.blobcallback) std::printf("blobcallback %zu\n", v);
    TAV_PRINT(DSC_null);
    TAV_PRINT(dtype_short);
    TAV_PRINT(dtype_long);
    TAV_PRINT(dtype_quad);
    TAV_PRINT(dtype_real);
    TAV_PRINT(dtype_double);
    TAV_PRINT(dtype_int64);
    TAV_PRINT(dtype_dec64);
    TAV_PRINT(dtype_dec128);
    TAV_PRINT(dtype_int128);
    // The message type codes of Firebird 4.0 that the UDR module names.
    TAV_PRINT(SQL_TIMESTAMP_TZ_EX);
    TAV_PRINT(SQL_TIME_TZ_EX);
    TAV_PRINT(SQL_INT128);
    TAV_PRINT(SQL_TIMESTAMP_TZ);
    TAV_PRINT(SQL_TIME_TZ);
    TAV_PRINT(SQL_DEC16);
    TAV_PRINT(SQL_DEC34);
    return 0;
}
