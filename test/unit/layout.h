// Sizes and field offsets of the server's records, as one header declares
// them, as values a program can print (test/fb4/fb4_headers.cpp, against
// Firebird 4.0's headers).  The layout itself is asserted at compile time
// (src/record_layout.h).
#ifndef TAVUDF_TEST_LAYOUT_H
#define TAVUDF_TEST_LAYOUT_H

#include <cstddef>

struct RecordLayout {
    std::size_t paramdsc[7];       // size, then the six field offsets
    std::size_t timestamp[3];      // size, date, time
    std::size_t blobcallback[8];   // size, then the seven field offsets
};

#define TAVUDF_FILL_LAYOUT(out, BLOBCALLBACK_STRUCT)                                          \
    do {                                                                                      \
        *(out) = RecordLayout{                                                                \
            {sizeof(PARAMDSC), offsetof(PARAMDSC, dsc_dtype), offsetof(PARAMDSC, dsc_scale),  \
             offsetof(PARAMDSC, dsc_length), offsetof(PARAMDSC, dsc_sub_type),                \
             offsetof(PARAMDSC, dsc_flags), offsetof(PARAMDSC, dsc_address)},                 \
            {sizeof(ISC_TIMESTAMP), offsetof(ISC_TIMESTAMP, timestamp_date),                  \
             offsetof(ISC_TIMESTAMP, timestamp_time)},                                        \
            {sizeof(BLOBCALLBACK_STRUCT), offsetof(BLOBCALLBACK_STRUCT, blob_get_segment),    \
             offsetof(BLOBCALLBACK_STRUCT, blob_handle),                                      \
             offsetof(BLOBCALLBACK_STRUCT, blob_number_segments),                             \
             offsetof(BLOBCALLBACK_STRUCT, blob_max_segment),                                 \
             offsetof(BLOBCALLBACK_STRUCT, blob_total_length),                                \
             offsetof(BLOBCALLBACK_STRUCT, blob_put_segment),                                 \
             offsetof(BLOBCALLBACK_STRUCT, blob_lseek)}};                                     \
    } while (0)

#endif
