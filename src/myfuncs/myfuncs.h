// myfuncs.h - the value-level core of the four functions, shared by the
// legacy module (src/tavUDF.cpp) and the UDR module (src/udr).  It knows
// nothing of the server's records: each module reads its own records (the
// descriptors, timestamp and blob callback of the legacy interface, the
// messages of the UDR engine) and calls these.
//
//   Power    power.h      Power(double, double), RealPower, IntegralPower
//            numeric_types.h  the numeric types' table, NumberToDouble
//            scaled.h     ScaledValue(n, scale): a NUMERIC or DECIMAL value
//            decimal.h    the 128-bit integer and DECFLOAT values as doubles
//   FDOM     calendar.h   FirstOfMonth(day, time) on the server's integers
//   Limpa    keep_alnum.h KeepAlnum(in, n, out) and its kernels
//   StrBlob  segments.h   PutSegments(text, n, put)
//
// The one exception to the rule above is datetime.h, which is not part of
// this header: the date-time operations that define FDOM's result, the
// reference the tests hold FirstOfMonth to bit for bit, from the server's
// timestamp record (ibase.h) to the record again, so that the conversion of
// the record is held to it too.  No module links it: FDOM on those
// operations cost about 7 times as much per call as FirstOfMonth on the
// record's integers (datetime.h), so the modules call FirstOfMonth.
#ifndef TAVUDF_MYFUNCS_MYFUNCS_H
#define TAVUDF_MYFUNCS_MYFUNCS_H

#include "calendar.h"
#include "decimal.h"
#include "keep_alnum.h"
#include "numeric_types.h"
#include "power.h"
#include "scaled.h"
#include "segments.h"

#endif  // TAVUDF_MYFUNCS_MYFUNCS_H
