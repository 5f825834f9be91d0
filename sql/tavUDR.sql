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
 * then reconnect every application.  An attachment that has called one of
 * the legacy functions and is still open when the function is replaced,
 * this script's own or any other, can crash the server process (seen with
 * Firebird 3.0.11 and 4.0.5), and on a SuperServer that ends every
 * connection.  So the script replaces declarations only in single-user
 * shutdown and as the first thing its connection does; otherwise it changes
 * nothing and says what to do (the guard below).  A database that holds no
 * declaration of these names is a plain install: the script declares the
 * routines with other users attached.
 *
 * When compiled objects switch: statements, views, triggers and procedures
 * compiled by attachments made after the move use the routines, on 3.0 and
 * 4.0 alike.
 *
 * In single-user shutdown the script then rebuilds every active expression
 * index that may reach a routine and lists them (see the last block).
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
 * The guard.  A plain install (no declaration of these names, or only the
 * routines of tavUDR.sql itself) needs none and goes ahead with other users
 * attached.  Replacing any other declaration of one of these names (the
 * legacy functions of tavUDF.sql) goes ahead only when both hold:
 *   - the database is in single-user shutdown (MON$DATABASE
 *     .MON$SHUTDOWN_MODE = 2): the server then admits one attachment, this
 *     one, so no application can arrive between this check and the change;
 *   - this attachment has not yet read the metadata of any function or
 *     procedure: its own reads of RDB$FUNCTIONS, RDB$FUNCTION_ARGUMENTS and
 *     RDB$PROCEDURES (MON$TABLE_STATS, in a fresh monitoring snapshot taken
 *     by an autonomous transaction) are zero.  The server reads a function's
 *     declaration there when it first compiles a call of it in an
 *     attachment, directly, from a trigger, a procedure or a view; a fresh
 *     connection has read none (isql itself reads neither), so one that has
 *     called a function, or compiled a trigger or procedure that does,
 *     is refused.
 * Otherwise the block lists what it found and what to do, then fails with
 * "conversion error from string "tavUDR.sql changed nothing ..."", the one
 * error PSQL can raise without creating an object; isql stops there (SET
 * BAIL ON) and nothing has changed.  Run the script with isql.
 */
SET BAIL ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(90)) AS
  DECLARE SHUTDOWN_MODE INTEGER;
  DECLARE METADATA_READS BIGINT;
  DECLARE OTHERS INTEGER;
  DECLARE NAME VARCHAR(63);
  DECLARE REFUSED DATE;
BEGIN
  -- First, before this block reads any system table: the shutdown mode and
  -- this attachment's reads so far, in a snapshot of its own.
  EXECUTE STATEMENT
    'SELECT (SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE), '
    || '(SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS), 0) '
    || 'FROM MON$ATTACHMENTS A JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID '
    || 'JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID '
    || 'WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TABLE_NAME IN '
    || '(''RDB$FUNCTIONS'', ''RDB$FUNCTION_ARGUMENTS'', ''RDB$PROCEDURES'')) FROM RDB$DATABASE'
    WITH AUTONOMOUS TRANSACTION
    INTO SHUTDOWN_MODE, METADATA_READS;
  OTHERS = 0;
  FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL
        AND RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100',
                                  'STRBLOB')
        AND (RDB$ENGINE_NAME IS DISTINCT FROM 'UDR'
             OR RDB$ENTRYPOINT IS NULL OR RDB$ENTRYPOINT NOT STARTING WITH 'tavUDR!')
      ORDER BY 1
      INTO NAME
  DO
  BEGIN
    OTHERS = OTHERS + 1;
    IF (SHUTDOWN_MODE IS DISTINCT FROM 2 OR METADATA_READS > 0) THEN
    BEGIN
      TAVUDR_SQL = 'declared otherwise (e.g. by tavUDF.sql), to be replaced: ' || NAME;
      SUSPEND;
    END
  END
  IF (OTHERS > 0 AND SHUTDOWN_MODE IS DISTINCT FROM 2) THEN
  BEGIN
    TAVUDR_SQL = 'Replacing them is safe only with the database to this script alone. Do:';
    SUSPEND;
    TAVUDR_SQL = '  gfix -shut single -force 0 DATABASE   (ends every attachment)';
    SUSPEND;
    TAVUDR_SQL = '  isql-fb -i tavUDR.sql DATABASE         (this script, nothing before it)';
    SUSPEND;
    TAVUDR_SQL = '  gfix -online normal DATABASE, then reconnect the applications';
    SUSPEND;
    REFUSED = CAST('tavUDR.sql changed nothing: not in single-user shutdown' AS DATE);
  END
  IF (OTHERS > 0 AND METADATA_READS > 0) THEN
  BEGIN
    TAVUDR_SQL = 'This connection has already compiled calls of functions or procedures:';
    SUSPEND;
    TAVUDR_SQL = 'replacing a function it has used can crash the server. Run the script as';
    SUSPEND;
    TAVUDR_SQL = 'the first thing in a fresh connection: isql-fb -i tavUDR.sql DATABASE';
    SUSPEND;
    REFUSED = CAST('tavUDR.sql changed nothing: not a fresh connection' AS DATE);
  END
END^
SET TERM ;^
COMMIT;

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

/*
 * TAV_VERSION(): the version of the module the server has loaded, as
 * 'tavUDR X.Y.Z'.  A module file replaced on disk is loaded only when the
 * server restarts; until then this gives the version still running.
 */
CREATE OR ALTER FUNCTION TAV_VERSION ()
  RETURNS VARCHAR(32) CHARACTER SET ASCII DETERMINISTIC
  EXTERNAL NAME 'tavUDR!Version' ENGINE UDR;
COMMENT ON FUNCTION TAV_VERSION IS 'tavUDR 1.1.0: the version of the module the server has loaded';

COMMIT;

/*
 * Expression indexes.  An index built while these names were the legacy
 * functions may hold keys that the routines compute otherwise (see above)
 * and then misses rows that a natural scan finds.  Its expression can reach
 * a function in many ways: directly, through a computed column, a stored
 * function, a procedure, a package, or an EXECUTE STATEMENT inside any of
 * them (which leaves no dependency at all).  So every active expression
 * index is rebuilt (ALTER INDEX ... ACTIVE, which rebuilds an active index
 * when the transaction commits) unless its dependencies prove that it
 * reaches no routine: every one of them a column of a table (followed
 * through computed columns to what those depend on), a collation or a
 * character set.  An index with no recorded dependencies is rebuilt too.
 *
 * This runs in single-user shutdown, that is on the move, and whenever the
 * script is run so (routines of your own on tavUDR turned from legacy
 * declarations, or the legacy functions dropped before this script: run it
 * again in single-user shutdown and it rebuilds their indexes).  With the
 * database online (a plain install or a re-run) nothing is rebuilt; the
 * indexes it would rebuild are listed.  Inactive expression indexes are
 * listed and stay inactive; ALTER INDEX ... ACTIVE builds them with the
 * routines.  gbak leaves inactive the indexes it could not build: after a
 * restore on a server that could not load the legacy functions, activate
 * them once the move is done.
 */
SET TERM ^;
EXECUTE BLOCK RETURNS (INDEX_NAME VARCHAR(63), DONE VARCHAR(60)) AS
  DECLARE SHUTDOWN_MODE INTEGER;
BEGIN
  EXECUTE STATEMENT 'SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE' WITH AUTONOMOUS TRANSACTION
    INTO SHUTDOWN_MODE;
  FOR WITH RECURSIVE REACH (INDEX_NAME, ON_NAME, ON_TYPE, FIELD_NAME, DEPTH) AS (
        SELECT I.RDB$INDEX_NAME, D.RDB$DEPENDED_ON_NAME, D.RDB$DEPENDED_ON_TYPE,
               D.RDB$FIELD_NAME, 0
        FROM RDB$INDICES I JOIN RDB$DEPENDENCIES D
          ON D.RDB$DEPENDENT_NAME = I.RDB$INDEX_NAME AND D.RDB$DEPENDENT_TYPE = 6
        WHERE I.RDB$EXPRESSION_BLR IS NOT NULL
      UNION ALL
        -- a computed column: what its expression depends on (the column's
        -- domain, RDB$nnn, is the dependent of type 3)
        SELECT R.INDEX_NAME, D.RDB$DEPENDED_ON_NAME, D.RDB$DEPENDED_ON_TYPE,
               D.RDB$FIELD_NAME, R.DEPTH + 1
        FROM REACH R
        JOIN RDB$RELATION_FIELDS RF
          ON RF.RDB$RELATION_NAME = R.ON_NAME AND RF.RDB$FIELD_NAME = R.FIELD_NAME
        JOIN RDB$FIELDS F
          ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE AND F.RDB$COMPUTED_BLR IS NOT NULL
        JOIN RDB$DEPENDENCIES D
          ON D.RDB$DEPENDENT_NAME = F.RDB$FIELD_NAME AND D.RDB$DEPENDENT_TYPE = 3
        WHERE R.ON_TYPE = 0 AND R.DEPTH < 32)
      SELECT TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I
      WHERE I.RDB$EXPRESSION_BLR IS NOT NULL AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0
        AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0
        AND (NOT EXISTS (SELECT 1 FROM REACH R WHERE R.INDEX_NAME = I.RDB$INDEX_NAME)
             OR EXISTS (
               SELECT 1 FROM REACH R WHERE R.INDEX_NAME = I.RDB$INDEX_NAME
                 AND R.DEPTH < 32
                 AND R.ON_TYPE IS DISTINCT FROM 11 AND R.ON_TYPE IS DISTINCT FROM 17
                 AND NOT (R.ON_TYPE = 0 AND R.FIELD_NAME IS NOT NULL
                          AND EXISTS (SELECT 1 FROM RDB$RELATIONS T
                                      WHERE T.RDB$RELATION_NAME = R.ON_NAME
                                        AND T.RDB$VIEW_BLR IS NULL)))
             OR EXISTS (SELECT 1 FROM REACH R WHERE R.INDEX_NAME = I.RDB$INDEX_NAME
                          AND R.DEPTH >= 32))
      ORDER BY 1
      INTO INDEX_NAME
  DO
  BEGIN
    IF (SHUTDOWN_MODE = 2) THEN
    BEGIN
      EXECUTE STATEMENT 'ALTER INDEX "' || REPLACE(INDEX_NAME, '"', '""') || '" ACTIVE';
      DONE = 'rebuilt';
    END
    ELSE
      DONE = 'not rebuilt: only in single-user shutdown';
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
