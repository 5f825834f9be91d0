// ibase.h - the Firebird server's records and constants that tavUDF uses.
//
// Declared here, with the server's published names and layouts, so that the
// module builds without the server's development package.  Only what the
// module reads or writes is declared.
#ifndef TAVUDF_IBASE_H
#define TAVUDF_IBASE_H

#include <cstdint>

// Scalar types as the server's header names them.
typedef unsigned char ISC_UCHAR;
typedef unsigned short ISC_USHORT;
typedef int ISC_LONG;
typedef unsigned int ISC_ULONG;
typedef int ISC_DATE;           // days since 17 November 1858
typedef unsigned int ISC_TIME;  // 1/10,000 s since midnight

// Timestamp: a day number and a time of day (8 bytes).
typedef struct {
    ISC_DATE timestamp_date;
    ISC_TIME timestamp_time;
} ISC_TIMESTAMP;

// Parameter descriptor handed over for arguments declared BY DESCRIPTOR.
typedef struct paramdsc {
    ISC_UCHAR dsc_dtype;     // type code, dtype_*
    signed char dsc_scale;   // value = stored integer * 10^dsc_scale
    ISC_USHORT dsc_length;   // length of the value in bytes (unused here)
    short dsc_sub_type;      // sub-type (unused here)
    ISC_USHORT dsc_flags;    // DSC_null marks an SQL NULL
    ISC_UCHAR* dsc_address;  // the value
} PARAMDSC;

// Flag bit of dsc_flags that marks an SQL NULL.
#define DSC_null 1

// Descriptor type codes (the server's values).
#define dtype_short 8    // signed 16-bit integer
#define dtype_long 9     // signed 32-bit integer
#define dtype_quad 10    // 64-bit quad
#define dtype_real 11    // IEEE single
#define dtype_double 12  // IEEE double
#define dtype_int64 19   // signed 64-bit integer
// Firebird 4.0 and later:
#define dtype_dec64 22   // DECFLOAT(16), IEEE decimal64
#define dtype_dec128 23  // DECFLOAT(34), IEEE decimal128
#define dtype_int128 24  // signed 128-bit integer (also NUMERIC of precision 19 to 38)

// Blob-callback record for a blob argument or result.  The host owns the
// record, the handle and the blob; callbacks use the C calling convention.
struct blobcallback {
    short (*blob_get_segment)(void* hnd, ISC_UCHAR* buffer, ISC_USHORT buf_size,
                              ISC_USHORT* result_len);
    void* blob_handle;  // null when there is no blob to write
    ISC_LONG blob_number_segments;
    ISC_LONG blob_max_segment;
    ISC_LONG blob_total_length;
    void (*blob_put_segment)(void* hnd, const ISC_UCHAR* buffer, ISC_USHORT buf_size);
    ISC_LONG (*blob_lseek)(void* hnd, ISC_USHORT mode, ISC_LONG offset);
};
typedef struct blobcallback* BLOBCALLBACK;

#endif  // TAVUDF_IBASE_H
