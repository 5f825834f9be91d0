// The civil calendar, independently of the module (<chrono>'s algorithms),
// on the server's day numbers: for the tests of FDOM and of the date-time
// operations.
#ifndef TAVUDF_TEST_CIVIL_H
#define TAVUDF_TEST_CIVIL_H

#include <chrono>

#include "ibase.h"

namespace civil {

namespace chr = std::chrono;

constexpr ISC_DATE kFirstDay = -678575;  // 1 January 1
constexpr ISC_DATE kLastDay = 2973483;   // 31 December 9999
constexpr int kUnixEpochDay = 40587;     // 1 January 1970 as a server day number

inline chr::year_month_day Civil(ISC_DATE day) {
    return chr::year_month_day{chr::sys_days{chr::days{day - kUnixEpochDay}}};
}
inline ISC_DATE ServerDay(chr::year_month_day ymd) {
    return static_cast<ISC_DATE>(chr::sys_days{ymd}.time_since_epoch().count() + kUnixEpochDay);
}

inline ISC_TIMESTAMP Ts(ISC_DATE d, ISC_TIME t) { return ISC_TIMESTAMP{d, t}; }

}  // namespace civil

#endif  // TAVUDF_TEST_CIVIL_H
