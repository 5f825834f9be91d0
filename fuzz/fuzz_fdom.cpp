// FDOM on any day number and time of day.  Inside years 1 to 9999 the
// record must hold the first of the month, computed on the civil calendar,
// and the time t - t % 10 (midnight for t >= 864,000,000); outside them it
// must be untouched.  FDOM must never unwind (it is noexcept: an exception
// would end the process).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "myfuncs.h"
#include "tavUDF.h"
#include "reference.h"

namespace {

[[noreturn]] void Fail(const char* what, const ISC_TIMESTAMP& in, const ISC_TIMESTAMP& got) {
    std::fprintf(stderr, "fuzz_fdom: %s: (%d, %u) gave (%d, %u)\n", what, in.timestamp_date,
                 in.timestamp_time, got.timestamp_date, got.timestamp_time);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[8] = {};
    std::memcpy(bytes, data, size < 8 ? size : 8);
    ISC_TIMESTAMP in;
    std::memcpy(&in.timestamp_date, bytes, 4);
    std::memcpy(&in.timestamp_time, bytes + 4, 4);

    std::unique_ptr<ISC_TIMESTAMP> ts(new ISC_TIMESTAMP(in));
    if (FDOM(ts.get()) != ts.get()) Fail("returned another address", in, *ts);
    const std::int64_t day = in.timestamp_date;
    if (day >= reference::kFirstDay && day <= reference::kLastDay) {
        if (ts->timestamp_date != reference::FirstOfMonth(day)) Fail("wrong date", in, *ts);
        if (ts->timestamp_time != reference::FdomTime(in.timestamp_time)) Fail("wrong time", in, *ts);
    } else if (ts->timestamp_date != in.timestamp_date || ts->timestamp_time != in.timestamp_time) {
        Fail("changed a date outside years 1 to 9999", in, *ts);
    }
    if (FDOM(nullptr) != nullptr) Fail("null address", in, *ts);
    return 0;
}
