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
 * Moving a database from the legacy functions (tavUDF.sql).  Every routine
 * is declared with CREATE OR ALTER, which turns the legacy declaration of the
 * same name into the routine in place: the views, triggers, procedures,
 * computed columns and indexes that call it keep working and call the
 * routine from then on.  Do it with the database to yourself:
 *
 *   gfix -shut single -force 0 -user SYSDBA -password ... host:/path/db.fdb
 *   isql-fb -user SYSDBA -password ... -i tavUDR.sql host:/path/db.fdb
 *   gfix -online normal -user SYSDBA -password ... host:/path/db.fdb
 *
 * then reconnect every application.  The script must be the first thing a
 * fresh connection runs: an attachment that has called one of the legacy
 * functions and is still open when the function is replaced, this script's
 * own or any other, can crash the server process (seen with Firebird 3.0.11
 * and 4.0.5), and on a SuperServer that ends every connection.  So the
 * script changes nothing, and stops with an error that says what to do,
 * while any other user attachment exists, or when its user cannot see every
 * attachment (SYSDBA, the database owner or RDB$ADMIN can).  It relies on
 * isql stopping at the first error (SET BAIL ON below): run it with isql.
 *
 * When compiled objects switch: statements, views, triggers and procedures
 * compiled by attachments made after the move use the routines, on 3.0 and
 * 4.0 alike.  An attachment that already existed saw its compiled triggers
 * and procedures call the routines at their next run (3.0.11 and 4.0.5),
 * and then crashed the process: none may be left open, hence the refusal.
 *
 * After the move the script rebuilds (ALTER INDEX ... ACTIVE) every active
 * expression index that calls a tavUDR routine, directly or through a
 * computed column or a stored function, and lists them.  An index built
 * with the legacy function may hold keys that the routine computes
 * otherwise (see below) and would miss rows that a natural scan finds.
 * Inactive expression indexes are listed and stay inactive; ALTER INDEX
 * ... ACTIVE builds them with the routines.  gbak leaves inactive the
 * indexes it could not build: after a restore on a server that could not
 * load the legacy functions, activate them once the move is done.
 * Routines of your own on tavUDR (declared after this script, or turned
 * from legacy declarations of your own): run the script again, the same
 * way, and it rebuilds their indexes too.
 *
 * Differences from the legacy functions:
 *   - NULL: LIMPA(NULL) and STRBLOB(NULL) give NULL (not '' and an empty
 *     blob).
 *   - NUL bytes: the legacy LIMPA and STRBLOB receive their argument as a C
 *     string and stop at its first NUL byte; the routines read the whole
 *     value.  LIMPA('a' || ASCII_CHAR(0) || 'b') is 'a' legacy, 'ab' as a
 *     routine; STRBLOB of it holds 1 byte legacy, 3 as a routine.
 *   - Arguments that are not numbers: the legacy TAV_POWER gets them by
 *     descriptor as text and gives NULL, for TAV_POWER('2', 2) as for
 *     TAV_POWER('abc', 2).  The server converts a routine's arguments to
 *     the declared types first: TAV_POWER('2', 2) is 4, and
 *     TAV_POWER('abc', 2) fails with a conversion error.
 *   - NUMERIC arguments with two or more decimal places: the last bit of
 *     the result can differ (see TAV_POWER below).  0.07 squared is
 *     0.004899999999999999 legacy, 0.004900000000000001 as a routine.
 *   - STRBLOB gives a text blob, and a NaN or infinite power raises
 *     "TAV_POWER: ... is not a number (NaN)" or "... is infinite" (SQLSTATE
 *     22000) where the legacy function is refused by the server.
 * TAV_POWER, FDOM, LIMPA and LIMPA_100 are DETERMINISTIC: the same
 * arguments always give the same result, so the server may compute it once
 * per statement.  STRBLOB is not: each call creates a new blob.
 * Remove the routines with tavUDR-drop.sql.
 *
 * POWER is a built-in function; the routine is TAV_POWER so as not to
 * replace it.
 */

/*
 * Nothing changes while another attachment exists.  The exception exists
 * only inside this uncommitted transaction: when the block raises it, isql
 * stops (BAIL) and the transaction, the exception's creation included, is
 * rolled back.  Users other than SYSDBA, the owner and RDB$ADMIN see only
 * their own attachments in MON$ATTACHMENTS, so they are refused too.
 */
SET BAIL ON;
SET AUTODDL OFF;
CREATE EXCEPTION TAV_UDR_MOVE_REFUSED 'tavUDR.sql changed nothing';
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE OTHERS INTEGER;
BEGIN
  IF (CURRENT_USER IS DISTINCT FROM 'SYSDBA' AND CURRENT_ROLE IS DISTINCT FROM 'RDB$ADMIN'
      AND CURRENT_USER IS DISTINCT FROM (SELECT TRIM(MON$OWNER) FROM MON$DATABASE)) THEN
    EXCEPTION TAV_UDR_MOVE_REFUSED
      'tavUDR.sql changed nothing: run it as SYSDBA or as the database owner, '
      || 'who see every attachment to the database';
  SELECT COUNT(*) FROM MON$ATTACHMENTS
  WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0
  INTO OTHERS;
  IF (OTHERS > 0) THEN
    EXCEPTION TAV_UDR_MOVE_REFUSED
      'tavUDR.sql changed nothing: ' || OTHERS || ' other attachment(s) to this database. '
      || 'Shut it down to single-user mode (gfix -shut single -force 0 DATABASE), '
      || 'run this script as the first thing in a fresh connection '
      || '(isql-fb -i tavUDR.sql DATABASE), bring the database online again '
      || '(gfix -online normal DATABASE) and reconnect every application';
END^
SET TERM ;^
DROP EXCEPTION TAV_UDR_MOVE_REFUSED;
COMMIT;
SET AUTODDL ON;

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
 * LIMPA_100(s): LIMPA for values of up to 100 bytes, short enough for an
 * index key (LIMPA's 32,765 bytes exceed the server's limit):
 *   CREATE INDEX PEOPLE_DOC ON PEOPLE COMPUTED BY (LIMPA_100(DOC));
 * Searches use the index when they use the same expression:
 *   SELECT ... FROM PEOPLE WHERE LIMPA_100(DOC) = LIMPA_100(:doc);
 * A longer value raises a string truncation error.  tavUDF.sql declares a
 * legacy LIMPA_100 of the same length, turned into this routine by the move.
 */
CREATE OR ALTER FUNCTION LIMPA_100 (S VARCHAR(100) CHARACTER SET NONE)
  RETURNS VARCHAR(100) CHARACTER SET NONE DETERMINISTIC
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

/*
 * Every active expression index whose expression calls a tavUDR routine is
 * rebuilt, so that its keys are the routine's.  Inactive expression
 * indexes are listed and left inactive (gbak leaves those it could not build
 * inactive, e.g. after a restore where the legacy functions could not be
 * loaded).  The search follows the
 * dependencies from the routines through stored functions, packages and
 * computed columns (a computed column depends on the routine under the name
 * of its domain, RDB$nnn, and the index on the column by the table's name
 * and the column's) up to the indexes.  ALTER INDEX ... ACTIVE rebuilds an
 * active index when the transaction commits.
 */
SET TERM ^;
EXECUTE BLOCK RETURNS (INDEX_NAME VARCHAR(63), DONE VARCHAR(60)) AS
BEGIN
  FOR WITH RECURSIVE USERS (NAME, FIELD_NAME, DEPTH) AS (
        SELECT CAST(RDB$FUNCTION_NAME AS VARCHAR(63)), CAST(NULL AS VARCHAR(63)), 0
        FROM RDB$FUNCTIONS
        WHERE RDB$ENGINE_NAME = 'UDR' AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!'
      UNION ALL
        SELECT D.RDB$DEPENDENT_NAME, CAST(NULL AS VARCHAR(63)), U.DEPTH + 1
        FROM USERS U JOIN RDB$DEPENDENCIES D
          ON (D.RDB$DEPENDED_ON_NAME = U.NAME OR D.RDB$PACKAGE_NAME = U.NAME)
         AND (U.FIELD_NAME IS NULL OR D.RDB$FIELD_NAME = U.FIELD_NAME)
        -- expression indexes, functions, package bodies: what an index
        -- expression can reach
        WHERE D.RDB$DEPENDENT_TYPE IN (6, 15, 18, 19) AND U.DEPTH < 16
      UNION ALL
        SELECT F.RDB$RELATION_NAME, F.RDB$FIELD_NAME, U.DEPTH + 1
        FROM USERS U JOIN RDB$DEPENDENCIES D
          ON (D.RDB$DEPENDED_ON_NAME = U.NAME OR D.RDB$PACKAGE_NAME = U.NAME)
         AND (U.FIELD_NAME IS NULL OR D.RDB$FIELD_NAME = U.FIELD_NAME)
        JOIN RDB$RELATION_FIELDS F ON F.RDB$FIELD_SOURCE = D.RDB$DEPENDENT_NAME
        -- computed columns
        WHERE D.RDB$DEPENDENT_TYPE = 3 AND U.DEPTH < 16)
      SELECT DISTINCT TRIM(I.RDB$INDEX_NAME)
      FROM RDB$INDICES I JOIN USERS U ON U.NAME = I.RDB$INDEX_NAME AND U.FIELD_NAME IS NULL
      WHERE I.RDB$EXPRESSION_BLR IS NOT NULL AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0
      INTO INDEX_NAME
  DO
  BEGIN
    EXECUTE STATEMENT 'ALTER INDEX "' || REPLACE(INDEX_NAME, '"', '""') || '" ACTIVE';
    DONE = 'rebuilt';
    SUSPEND;
  END
  -- An inactive index has no dependencies: every inactive expression index
  -- is listed.
  FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
      WHERE RDB$EXPRESSION_BLR IS NOT NULL AND RDB$INDEX_INACTIVE = 1
      ORDER BY RDB$INDEX_NAME
      INTO INDEX_NAME
  DO
  BEGIN
    DONE = 'inactive, left so (ALTER INDEX ... ACTIVE builds it)';
    SUSPEND;
  END
END^
SET TERM ;^
COMMIT;
-- Back to isql's default, for a script that runs this one with INPUT.
SET BAIL OFF;
