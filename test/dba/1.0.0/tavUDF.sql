/*
 * tavUDF.sql - declares the tavUDF functions in the current database.
 *
 *   isql-fb -i tavUDF.sql 'host:/path/db.fdb' -user SYSDBA -password ...
 *
 * The server must be allowed to load the module: firebird.conf needs
 * "UdfAccess = Restrict UDF" (tavUDF.so / tavUDF.dll in the server's UDF
 * directory) or "UdfAccess = Restrict /absolute/dir".  Remove the functions
 * again with tavUDF-drop.sql.
 *
 * POWER is a built-in function.  An external function declared under that
 * name replaces the built-in for the whole database, so the descriptor power
 * is declared as TAV_POWER here; tavUDF-power-builtin.sql declares it as POWER
 * for databases that want that on purpose.
 */

/*
 * TAV_POWER(x, y): x raised to the power y, as DOUBLE PRECISION.
 * x and y may be SMALLINT, INTEGER, BIGINT, NUMERIC, DECIMAL, FLOAT or DOUBLE
 * PRECISION, and on Firebird 4 and later INT128 (NUMERIC and DECIMAL up to
 * 38 digits), DECFLOAT(16) or DECFLOAT(34): they reach the module by
 * descriptor, in their own type and scale (NUMERIC(9,2) 123.45 arrives as
 * 12345 with scale -2; a DECFLOAT is rounded to the nearest double).
 * NULL, or an argument of any other type (text, dates, blobs), gives NULL,
 * also text that reads as a number: TAV_POWER('2', 2) is NULL (the routine
 * of tavUDR.sql gets the server's conversion instead: 4).  y = 0 gives 1.
 * Results that are not finite numbers, such as TAV_POWER(-8, 0.5) or
 * TAV_POWER(0, -2), are refused by the server with "Invalid floating point
 * value returned by UDF" or "Floating point overflow in result from UDF".
 *
 * The same entry point may be declared with a FLOAT result (FLOAT BY
 * DESCRIPTOR as the third argument).  The server does not check FLOAT
 * results, so a result that is not a finite single (NaN, an infinity, or a
 * magnitude beyond 3.4E38) is NULL instead: none reaches a table or an
 * index.
 */
DECLARE EXTERNAL FUNCTION TAV_POWER
  DOUBLE PRECISION BY DESCRIPTOR,
  DOUBLE PRECISION BY DESCRIPTOR,
  DOUBLE PRECISION BY DESCRIPTOR
  RETURNS PARAMETER 3
  ENTRY_POINT 'Power' MODULE_NAME 'tavUDF';

/*
 * FDOM(ts): the first day of the month of TIMESTAMP ts, at the same time of
 * day to the millisecond (the fourth decimal of the seconds is cleared).
 * NULL gives NULL.  A date outside years 1 to 9999 is returned unchanged.
 */
DECLARE EXTERNAL FUNCTION FDOM
  TIMESTAMP NULL
  RETURNS TIMESTAMP
  ENTRY_POINT 'FDOM' MODULE_NAME 'tavUDF';

/*
 * LIMPA(s): s with every byte removed that is not an ASCII letter or digit
 * (0-9, A-Z, a-z), in order.  The test is on bytes: accented letters and all
 * non-ASCII characters are dropped whatever the character set, so the result
 * is always plain ASCII.  At most 32,767 bytes.  LIMPA(NULL) gives '' (the
 * server cannot return NULL for a string result of this kind).  The argument
 * arrives as a C string: LIMPA stops at its first NUL byte, so
 * LIMPA('a' || ASCII_CHAR(0) || 'b') is 'a' (the routine of tavUDR.sql reads
 * the whole value: 'ab').
 */
DECLARE EXTERNAL FUNCTION LIMPA
  CSTRING(32767) CHARACTER SET NONE NULL,
  CSTRING(32767) CHARACTER SET NONE
  RETURNS PARAMETER 2
  ENTRY_POINT 'Limpa' MODULE_NAME 'tavUDF';

/*
 * LIMPA_100(s): LIMPA for values of up to 100 bytes, short enough for an
 * index key (LIMPA's 32,767 bytes exceed the server's limit):
 *   CREATE INDEX PEOPLE_DOC ON PEOPLE COMPUTED BY (LIMPA_100(DOC));
 * Searches use the index when they use the same expression:
 *   SELECT ... FROM PEOPLE WHERE LIMPA_100(DOC) = LIMPA_100(:doc);
 * A longer value raises a string truncation error.  tavUDR.sql turns it into
 * the routine of the same name and rebuilds such indexes.
 */
DECLARE EXTERNAL FUNCTION LIMPA_100
  CSTRING(100) CHARACTER SET NONE NULL,
  CSTRING(100) CHARACTER SET NONE
  RETURNS PARAMETER 2
  ENTRY_POINT 'Limpa' MODULE_NAME 'tavUDF';

/*
 * STRBLOB(s): a BLOB (sub-type 0, binary) holding the bytes of s, at most
 * 32,767.  For a text blob, cast the result:
 *   CAST(STRBLOB(s) AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8)
 * (use the character set s is in).  NULL gives an empty blob.  The text
 * arrives as a C string and ends at its first NUL byte (the routine of
 * tavUDR.sql keeps every byte).
 * The server prepares a CSTRING argument at its declared length, about 1 us
 * per call for 32767 bytes: a database whose texts are short can declare its
 * own copy with a smaller CSTRING(n), which then refuses longer texts.
 */
DECLARE EXTERNAL FUNCTION STRBLOB
  CSTRING(32767) CHARACTER SET NONE,
  BLOB
  RETURNS PARAMETER 2
  ENTRY_POINT 'StrBlob' MODULE_NAME 'tavUDF';

COMMIT;
