// myfuncs.h - the four SQL functions of tavUDF and the date-time operations
// they rest on.  The module's contract with the server is in tavUDF.cpp.
#ifndef TAVUDF_MYFUNCS_H
#define TAVUDF_MYFUNCS_H

#include <cstdint>
#include <stdexcept>

#include "ibase.h"

// How an entry point is marked for export and called.  On ELF targets the
// module is compiled with hidden visibility and a version script lists the
// four names; on Windows a module-definition file gives names and ordinals.
#if defined(_WIN32)
#define TAVUDF_EXPORT
#define TAVUDF_CALL __cdecl
#else
#define TAVUDF_EXPORT __attribute__((visibility("default")))
#define TAVUDF_CALL
#endif

// ---------------------------------------------------------------------------
// Entry points called by the server.  Each takes addresses of server-owned
// records, writes its result into one of them and returns that address.
// None allocates, none throws, none keeps a pointer after returning.
extern "C" {

// base^exponent by descriptor; NULL (dsc_flags = DSC_null) for a NULL or
// unhandled argument.  Returns result.
TAVUDF_EXPORT PARAMDSC* TAVUDF_CALL Power(PARAMDSC* base, PARAMDSC* exponent,
                                          PARAMDSC* result) noexcept;

// Appends text (without its NUL) to the blob; nothing for a null text, record
// or handle.  Returns blob.
TAVUDF_EXPORT BLOBCALLBACK TAVUDF_CALL StrBlob(const char* text, BLOBCALLBACK blob) noexcept;

// Copies the ASCII letters and digits of input into output (may be input).
// A null input gives the empty string.  Returns output.
TAVUDF_EXPORT char* TAVUDF_CALL Limpa(const char* input, char* output) noexcept;

// Moves *timestamp to the first day of its month, keeping the time of day to
// the millisecond.  A null address, or a date outside years 1 to 9999, is
// returned untouched.  Returns timestamp.
TAVUDF_EXPORT ISC_TIMESTAMP* TAVUDF_CALL FDOM(ISC_TIMESTAMP* timestamp) noexcept;

}  // extern "C"

namespace tav {

// ---------------------------------------------------------------------------
// Powers.  Extended is the x87 80-bit format on x86 and x86-64; elsewhere the
// widest floating type the platform has.
typedef long double Extended;

// base^n by binary exponentiation from the lowest bit, then 1/result for n<0.
Extended IntegralPower(Extended base, std::int32_t n) noexcept;

// base^exponent: 1 for a zero exponent, +0 for a zero base and positive
// exponent, IntegralPower for integral exponents within 32 bits, else
// 2^(exponent * ln(base) * log2 e) on the x87 unit.  No domain checks.
Extended RealPower(Extended base, Extended exponent) noexcept;

// ---------------------------------------------------------------------------
// Date-time values: days since 30 December 1899, time of day as the fraction
// (its magnitude, for days before that date).
typedef double DateTimeValue;

// Failure of DateFromParts and TimeFromParts.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Midnight of a proleptic Gregorian date; false unless 1<=year<=9999 and the
// month and day exist.
bool TryDateFromParts(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                      DateTimeValue& value) noexcept;
// Same, throwing ConvertError("Invalid argument to date encode").
DateTimeValue DateFromParts(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// Fraction of a day; false unless hour<=23, minute<=59, second<=59, ms<=999.
bool TryTimeFromParts(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                      std::uint16_t millisecond, DateTimeValue& value) noexcept;
// Same, throwing ConvertError("Invalid argument to time encode").
DateTimeValue TimeFromParts(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                            std::uint16_t millisecond);

// Calendar date of a value, rounded to the millisecond; 0/0/0 before year 1,
// and for a year that does not fit 16 bits.
void DateToParts(DateTimeValue value, std::uint16_t& year, std::uint16_t& month,
                 std::uint16_t& day) noexcept;

// Time of day of a value, rounded to the millisecond.
void TimeToParts(DateTimeValue value, std::uint16_t& hour, std::uint16_t& minute,
                 std::uint16_t& second, std::uint16_t& millisecond) noexcept;

// The day of value with the time of day of time.
DateTimeValue WithTimeOfDay(DateTimeValue value, DateTimeValue time) noexcept;

// Server timestamp -> value, dropping the tenth-of-a-millisecond digit; an
// invalid time of day (>= 864,000,000) reads as midnight.  Never fails.
DateTimeValue IscTimestampToDateTime(const ISC_TIMESTAMP* timestamp) noexcept;

// Value -> both fields of *timestamp.
void DateTimeToIscTimestamp(ISC_TIMESTAMP* timestamp, DateTimeValue value) noexcept;

// Server day numbers of 1 January of year 1 and 31 December 9999.
constexpr ISC_DATE kIscDateOfYear1 = -678575;
constexpr ISC_DATE kIscDateOfYear9999End = 2973483;

// Day of the month (1 to 31) of a server day number between those two.
int DayOfMonth(ISC_DATE date) noexcept;

// ---------------------------------------------------------------------------
// Strings.

// Copies the bytes of in that are ASCII letters or digits to out, then a NUL;
// out may equal in (but may not start after it).  Returns the address of the
// NUL written.  No byte past in's NUL is read, none past out + strlen(in) is
// written; between the NUL written and that position the bytes are
// unspecified.  Uses the widest of the variants below that the processor
// has, checked on every call; all of them give the same result.
char* KeepAlnum(const char* in, char* out) noexcept;

// The plain byte loop, on every target.
char* KeepAlnumBytes(const char* in, char* out) noexcept;

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TAVUDF_KEEPALNUM_X86 1
// strlen, then 16- or 32-byte blocks inside that length, then the byte loop
// for the tail.  Each may only run where the processor has its instructions.
char* KeepAlnumSse2(const char* in, char* out) noexcept;   // SSE2 (every x86-64)
char* KeepAlnumSsse3(const char* in, char* out) noexcept;  // SSSE3
char* KeepAlnumAvx2(const char* in, char* out) noexcept;   // AVX2 and POPCNT
bool CpuHasSsse3() noexcept;
bool CpuHasAvx2() noexcept;  // AVX2 and POPCNT
#else
#define TAVUDF_KEEPALNUM_X86 0
#endif

}  // namespace tav

#endif  // TAVUDF_MYFUNCS_H
