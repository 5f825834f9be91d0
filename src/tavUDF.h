// tavUDF.h - declarations of the module's four entry points, for the code
// that calls them in-process (the tests, the benchmarks).  Their contracts
// are in tavUDF.cpp.
#ifndef TAVUDF_TAVUDF_H
#define TAVUDF_TAVUDF_H

#include "ibase.h"

// How an entry point is marked for export and called.  On ELF targets the
// module is compiled with hidden visibility and a version script lists the
// four names; on Windows a module-definition file gives names and ordinals
// (both made from src/exports.cmake).
#if defined(_WIN32)
#define TAVUDF_EXPORT
#define TAVUDF_CALL __cdecl
#else
#define TAVUDF_EXPORT __attribute__((visibility("default")))
#define TAVUDF_CALL
#endif

extern "C" {
TAVUDF_EXPORT PARAMDSC* TAVUDF_CALL Power(PARAMDSC* base, PARAMDSC* exponent,
                                          PARAMDSC* result) noexcept;
TAVUDF_EXPORT BLOBCALLBACK TAVUDF_CALL StrBlob(const char* text, BLOBCALLBACK blob) noexcept;
TAVUDF_EXPORT char* TAVUDF_CALL Limpa(const char* input, char* output) noexcept;
TAVUDF_EXPORT ISC_TIMESTAMP* TAVUDF_CALL FDOM(ISC_TIMESTAMP* timestamp) noexcept;
}

#endif  // TAVUDF_TAVUDF_H
