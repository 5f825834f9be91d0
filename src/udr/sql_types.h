// sql_types.h - the message type codes that Firebird 4.0 added, with the
// server's names and values, for a module built with Firebird 3.0's headers
// (which do not define them).  Messages carry them only on Firebird 4.0 and
// later.
#ifndef TAVUDF_UDR_SQL_TYPES_H
#define TAVUDF_UDR_SQL_TYPES_H

#ifndef SQL_TIMESTAMP_TZ_EX
#define SQL_TIMESTAMP_TZ_EX 32748  // TIMESTAMP WITH TIME ZONE, extended form
#endif
#ifndef SQL_TIME_TZ_EX
#define SQL_TIME_TZ_EX 32750       // TIME WITH TIME ZONE, extended form
#endif
#ifndef SQL_INT128
#define SQL_INT128 32752           // INT128; NUMERIC and DECIMAL of precision 19 to 38
#endif
#ifndef SQL_TIMESTAMP_TZ
#define SQL_TIMESTAMP_TZ 32754     // TIMESTAMP WITH TIME ZONE
#endif
#ifndef SQL_TIME_TZ
#define SQL_TIME_TZ 32756          // TIME WITH TIME ZONE
#endif
#ifndef SQL_DEC16
#define SQL_DEC16 32760            // DECFLOAT(16)
#endif
#ifndef SQL_DEC34
#define SQL_DEC34 32762            // DECFLOAT(34)
#endif

#endif  // TAVUDF_UDR_SQL_TYPES_H
