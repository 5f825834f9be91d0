/*
 * tavUDR.sql - declares the tavUDF functions as UDR routines (module tavUDR,
 * Firebird 3.0 and later) in the current database.
 *
 *   isql-fb -i tavUDR.sql 'host:/path/db.fdb' -user SYSDBA -password ...
 *
 * The server loads libtavUDR.so (tavUDR.dll on Windows) from the directory in
 * the path of UDR_config in its plugins.conf, by default its plugins/udr
 * directory, where `cmake --install` and the Windows zips put it.  No
 * UdfAccess setting is needed.
 *
 * Moving from the legacy functions: every routine is declared with CREATE OR
 * ALTER, which turns a legacy declaration of the same name (tavUDF.sql) into
 * the routine in place; views, procedures and triggers that call it keep
 * working and call the routine from then on (connections that have already
 * compiled such a trigger or procedure keep the legacy function in it until
 * they reconnect).  Differences from the legacy functions: LIMPA(NULL) and
 * STRBLOB(NULL) give NULL (not '' and an empty blob), STRBLOB gives a text
 * blob, and a NaN or infinite power raises "TAV_POWER: ... is not a number
 * (NaN)" or "... is infinite" (SQLSTATE 22000).
 * TAV_POWER, FDOM and LIMPA are DETERMINISTIC: the same arguments always
 * give the same result, so the server may compute it once per statement.
 * STRBLOB is not: each call creates a new blob.
 * Remove the routines with tavUDR-drop.sql.
 *
 * POWER is a built-in function; the routine is TAV_POWER so as not to
 * replace it.
 */

/*
 * TAV_POWER(x, y): x raised to the power y, as DOUBLE PRECISION; NULL if x
 * or y is NULL; y = 0 gives 1.  A result that is not a finite number, such
 * as TAV_POWER(-8, 0.5) or TAV_POWER(0, -2), raises an arithmetic error.
 *
 * Argument types.  A routine's argument types are fixed by its declaration:
 * the server converts each argument to the declared type before the call,
 * and the routine reads the declared types and scales from the message
 * metadata, exactly as the legacy function reads its descriptors.  So:
 *   - TAV_POWER takes DOUBLE PRECISION arguments and suits any numeric value.
 *     Integers, FLOAT, DOUBLE PRECISION and NUMERIC or DECIMAL values with
 *     one decimal place give exactly the legacy results.  With more decimal
 *     places the server's conversion to DOUBLE PRECISION (one correctly
 *     rounded step) can differ in the last bit from the legacy function's
 *     reading (one rounded division by ten per decimal place).
 *   - TAV_POWER_N18_4 takes a NUMERIC(18,4) base, and gives exactly the
 *     legacy results for bases with up to four decimal places and a
 *     magnitude below 900,719,925,474 (2^53 ten-thousandths), with any
 *     exponent that is an integer, FLOAT or DOUBLE PRECISION.
 *   - For other combinations declare a routine of your own with the types of
 *     your columns; EXTERNAL NAME 'tavUDR!Power' adapts to whatever it is
 *     declared with: each argument SMALLINT, INTEGER, BIGINT, NUMERIC(p,s) or
 *     DECIMAL(p,s) up to 18 digits, FLOAT or DOUBLE PRECISION (on Firebird 4
 *     and later also INT128, NUMERIC(p,s) or DECIMAL(p,s) up to 38 digits,
 *     DECFLOAT(16) or DECFLOAT(34)), the result DOUBLE PRECISION or FLOAT.
 *     On Firebird 4, TAV_POWER's DOUBLE PRECISION arguments take such values
 *     through the server's own conversion, which rounds NUMERIC(38,s) once
 *     and refuses a DECFLOAT NaN: declare their own types for the legacy
 *     results.  Other declarations are refused by CREATE FUNCTION with a
 *     message naming the argument and its type.  For example:
 *
 *       CREATE OR ALTER FUNCTION PRICE_POWER (X NUMERIC(9,2), Y INTEGER)
 *         RETURNS DOUBLE PRECISION DETERMINISTIC
 *         EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
 */
CREATE OR ALTER FUNCTION TAV_POWER (X DOUBLE PRECISION, Y DOUBLE PRECISION)
  RETURNS DOUBLE PRECISION DETERMINISTIC
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;

CREATE OR ALTER FUNCTION TAV_POWER_N18_4 (X NUMERIC(18,4), Y DOUBLE PRECISION)
  RETURNS DOUBLE PRECISION DETERMINISTIC
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;

/*
 * FDOM(ts): the first day of the month of TIMESTAMP ts, at the same time of
 * day to the millisecond (the fourth decimal of the seconds is cleared).
 * NULL gives NULL.  A date outside years 1 to 9999 is returned unchanged.
 */
CREATE OR ALTER FUNCTION FDOM (TS TIMESTAMP)
  RETURNS TIMESTAMP DETERMINISTIC
  EXTERNAL NAME 'tavUDR!FDOM' ENGINE UDR;

/*
 * LIMPA(s): s with every byte removed that is not an ASCII letter or digit
 * (0-9, A-Z, a-z), in order.  The test is on bytes: accented letters and all
 * non-ASCII characters are dropped whatever the character set, so the result
 * is plain ASCII (CHARACTER SET NONE, which converts to any character set).
 * At most 32,765 bytes.  NULL gives NULL.
 *
 * The cost of a call grows with the declared lengths of the argument and the
 * result: with Firebird 3.0 a row at VARCHAR(32765) costs about four times
 * what it costs at VARCHAR(100) (README.md, Performance).  For short values
 * declare a shorter variant:
 *   CREATE OR ALTER FUNCTION LIMPA_100 (S VARCHAR(100) CHARACTER SET NONE)
 *     RETURNS VARCHAR(100) CHARACTER SET NONE DETERMINISTIC
 *     EXTERNAL NAME 'tavUDR!Limpa' ENGINE UDR;
 * A result that does not fit the declared result raises a string truncation
 * error.
 */
CREATE OR ALTER FUNCTION LIMPA (S VARCHAR(32765) CHARACTER SET NONE)
  RETURNS VARCHAR(32765) CHARACTER SET NONE DETERMINISTIC
  EXTERNAL NAME 'tavUDR!Limpa' ENGINE UDR;

/*
 * STRBLOB(s): a text blob holding s, in the database's default character
 * set (s is converted to it first), every byte of s included.  At most 8,191
 * characters, the most that fits every character set; in a database with a
 * single-byte default character set it may be redeclared with
 * VARCHAR(32765).  NULL gives NULL.  The routine creates the blob with the
 * sub-type and character set of its declared result (the server converts the
 * text where they differ from the argument's), so
 *   RETURNS BLOB SUB_TYPE BINARY
 * gives a binary blob instead.  As for LIMPA, a shorter argument is cheaper.
 */
CREATE OR ALTER FUNCTION STRBLOB (S VARCHAR(8191))
  RETURNS BLOB SUB_TYPE TEXT
  EXTERNAL NAME 'tavUDR!StrBlob' ENGINE UDR;

COMMIT;
