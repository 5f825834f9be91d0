/*
 * tavUDR.sql - declares the tavUDF functions as UDR routines (module tavUDR,
 * Firebird 3.0 and later) in the current database and grants EXECUTE on
 * them.
 *
 *   isql-fb -i tavUDR.sql 'host:/path/db.fdb' -user SYSDBA -password ...
 *
 * Run it as the database owner or an administrator (SYSDBA, or with the
 * RDB$ADMIN role).  The server loads libtavUDR.so (tavUDR.dll on Windows)
 * from the path of UDR_config in its plugins.conf, by default its
 * plugins/udr directory; no UdfAccess setting is needed.  Check with
 * tavUDR-verify.sql; remove with tavUDR-drop.sql.  README.md has the
 * reference of each routine, how they differ from the legacy functions,
 * the grants, upgrading and removing.
 *
 * Who may call the routines is the GRANTEE line below: PUBLIC (every user,
 * the default) or the name of an existing role, as the server stores it
 * (upper case unless it was created in double quotes).  The script grants
 * EXECUTE to it and revokes nothing.
 *
 * A first install, and a re-run over the routines of this script (an
 * upgrade, a new GRANTEE), work with other users attached: every routine is
 * declared with CREATE OR ALTER, in place, and what calls it keeps working.
 * The script changes nothing, and says why, when the GRANTEE is neither
 * PUBLIC nor an existing role or when it is run by neither the owner nor an
 * administrator.
 *
 * Moving a database from the legacy functions of tavUDF.sql: CREATE OR
 * ALTER turns each legacy declaration of the same name into the routine in
 * place, and the views, triggers, procedures, computed columns and indexes
 * that call it keep working.  An attachment that has called a legacy
 * function and is still open when it is replaced can crash the server
 * process, so the script replaces declarations only with the database in
 * single-user shutdown and as the first thing its connection does
 * (otherwise it changes nothing and says what to do):
 *
 *   gfix -shut single -force 0 -user SYSDBA -password ... host:/path/db.fdb
 *   isql-fb -user SYSDBA -password ... -i tavUDR.sql host:/path/db.fdb
 *   gfix -online normal -user SYSDBA -password ... host:/path/db.fdb
 *
 * then reconnect every application.  In single-user shutdown the script
 * also rebuilds the expression indexes that may reach a routine and lists
 * them (the last block).
 *
 * POWER is a built-in function; the routine is TAV_POWER so as not to
 * replace it.
 */
SET BAIL ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(400)) AS
  DECLARE GRANTEE VARCHAR(255) CHARACTER SET UTF8 =
    'PUBLIC';  -- GRANTEE: PUBLIC (every user), or the name of an existing role
  DECLARE VERSION VARCHAR(20) = '1.2.0';  -- the version of this script and its module
  DECLARE GRANT_TO VARCHAR(600);
  DECLARE DONE INTEGER;
  DECLARE REFUSED DATE;
BEGIN
  -- Nothing here reads the declarations of functions or procedures: the
  -- guard below counts such reads of this connection.
  GRANTEE = TRIM(GRANTEE);
  IF (UPPER(GRANTEE) = 'PUBLIC') THEN
    GRANT_TO = 'PUBLIC';
  ELSE IF (EXISTS (SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = :GRANTEE)) THEN
    GRANT_TO = 'ROLE "' || REPLACE(GRANTEE, '"', '""') || '"';
  ELSE
  BEGIN
    TAVUDR_SQL = 'GRANTEE ' || GRANTEE || ': no such role (roles: SELECT RDB$ROLE_NAME FROM RDB$ROLES)';
    SUSPEND;
    REFUSED = CAST('tavUDR.sql changed nothing: the GRANTEE is neither PUBLIC nor an existing role'
                   AS DATE);
  END
  -- For the grants at the end, in this connection.
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR.sql GRANT_TO', GRANT_TO);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR.sql VERSION', VERSION);
END^
SET TERM ;^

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
 * Who runs it.  The owner of the database or an administrator: SYSDBA, ROLE
 * RDB$ADMIN, or on Firebird 4 and later RDB$ADMIN as a default role.
 */
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(400)) AS
  DECLARE IS_ADMIN BOOLEAN;
  DECLARE REFUSED DATE;
BEGIN
  IS_ADMIN = CURRENT_USER IN ('SYSDBA', (SELECT TRIM(MON$OWNER) FROM MON$DATABASE))
             OR CURRENT_ROLE = 'RDB$ADMIN';
  IF (NOT IS_ADMIN) THEN
  BEGIN
    EXECUTE STATEMENT 'SELECT RDB$ROLE_IN_USE(''RDB$ADMIN'') FROM RDB$DATABASE' INTO IS_ADMIN;
    WHEN ANY DO IS_ADMIN = FALSE;
  END
  IF (NOT IS_ADMIN) THEN
  BEGIN
    TAVUDR_SQL = 'Run it as the owner of the database, as SYSDBA or with ROLE RDB$ADMIN.';
    SUSPEND;
    REFUSED = CAST('tavUDR.sql changed nothing: ' || CURRENT_USER
                   || ' is neither the owner of the database nor an administrator' AS DATE);
  END
END^
SET TERM ;^

/*
 * TAV_POWER(x, y): x raised to the power y; NULL if x or y is NULL; a result
 * that is not a finite number raises an arithmetic error.  DOUBLE PRECISION
 * arguments, so it takes any numeric value (through the server's
 * conversion).  TAV_POWER_N18_4 takes a NUMERIC(18,4) base and gives the
 * legacy function's results for bases of up to four decimal places.
 * EXTERNAL NAME 'tavUDR!Power' reads whatever numeric types it is declared
 * with; declare your own for the types of your columns (README.md):
 *
 *   CREATE OR ALTER FUNCTION PRICE_POWER (X NUMERIC(9,2), Y INTEGER)
 *     RETURNS DOUBLE PRECISION DETERMINISTIC
 *     EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
 */
CREATE OR ALTER FUNCTION TAV_POWER (X DOUBLE PRECISION, Y DOUBLE PRECISION)
  RETURNS DOUBLE PRECISION DETERMINISTIC
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
COMMENT ON FUNCTION TAV_POWER IS 'x raised to the power y, DOUBLE PRECISION';

CREATE OR ALTER FUNCTION TAV_POWER_N18_4 (X NUMERIC(18,4), Y DOUBLE PRECISION)
  RETURNS DOUBLE PRECISION DETERMINISTIC
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
COMMENT ON FUNCTION TAV_POWER_N18_4 IS 'x raised to the power y, NUMERIC(18,4) base';

/*
 * FDOM(ts): the first day of the month of ts, at the same time of day to
 * the millisecond.  NULL gives NULL.
 */
CREATE OR ALTER FUNCTION FDOM (TS TIMESTAMP)
  RETURNS TIMESTAMP DETERMINISTIC
  EXTERNAL NAME 'tavUDR!FDOM' ENGINE UDR;
COMMENT ON FUNCTION FDOM IS 'the first day of the month of a TIMESTAMP, same time of day to the millisecond';

/*
 * LIMPA(s): s with every byte dropped that is not an ASCII letter or digit,
 * at most 32,765 bytes; NULL gives NULL.  A shorter declaration is cheaper
 * per call: declare one for short values, as LIMPA_100 below.
 */
CREATE OR ALTER FUNCTION LIMPA (S VARCHAR(32765) CHARACTER SET NONE)
  RETURNS VARCHAR(32765) CHARACTER SET NONE DETERMINISTIC
  EXTERNAL NAME 'tavUDR!Limpa' ENGINE UDR;
COMMENT ON FUNCTION LIMPA IS 'the string without every byte that is not an ASCII letter or digit';

/*
 * LIMPA_100(s): LIMPA for up to 100 bytes, short enough for an index key:
 *   CREATE INDEX PEOPLE_DOC ON PEOPLE COMPUTED BY (LIMPA_100(DOC));
 */
CREATE OR ALTER FUNCTION LIMPA_100 (S VARCHAR(100) CHARACTER SET NONE)
  RETURNS VARCHAR(100) CHARACTER SET NONE DETERMINISTIC
  EXTERNAL NAME 'tavUDR!Limpa' ENGINE UDR;
COMMENT ON FUNCTION LIMPA_100 IS 'LIMPA for strings of up to 100 bytes (index keys)';

/*
 * STRBLOB(s): a text blob holding s, every byte of it, at most 8,191
 * characters; NULL gives NULL.  Declared RETURNS BLOB SUB_TYPE BINARY it
 * gives a binary blob.
 */
CREATE OR ALTER FUNCTION STRBLOB (S VARCHAR(8191))
  RETURNS BLOB SUB_TYPE TEXT
  EXTERNAL NAME 'tavUDR!StrBlob' ENGINE UDR;
COMMENT ON FUNCTION STRBLOB IS 'a text BLOB holding the string';

/*
 * TAV_VERSION(): the version of the module the server has loaded, as
 * 'tavUDR X.Y.Z'.  A module file replaced on disk is loaded only when the
 * server restarts; until then this gives the version still running.
 */
CREATE OR ALTER FUNCTION TAV_VERSION ()
  RETURNS VARCHAR(32) CHARACTER SET ASCII DETERMINISTIC
  EXTERNAL NAME 'tavUDR!Version' ENGINE UDR;
COMMENT ON FUNCTION TAV_VERSION IS 'the version of the module the server has loaded';

COMMIT;

/*
 * The version and the grants: every routine of this script gets its comment
 * as 'tavUDR <version>: <what it does>' and EXECUTE for the GRANTEE.
 */
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE NAME VARCHAR(63);
  DECLARE INFO VARCHAR(1000);
  DECLARE GRANT_TO VARCHAR(600);
  DECLARE VERSION VARCHAR(20);
  DECLARE DONE INTEGER;
BEGIN
  GRANT_TO = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR.sql GRANT_TO');
  VERSION = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR.sql VERSION');
  IF (GRANT_TO IS NULL OR VERSION IS NULL) THEN
    DONE = CAST('tavUDR.sql: run the whole script' AS DATE);
  FOR SELECT TRIM(RDB$FUNCTION_NAME), CAST(RDB$DESCRIPTION AS VARCHAR(1000)) FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL AND RDB$ENGINE_NAME = 'UDR'
        AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!'
        AND RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100',
                                  'STRBLOB', 'TAV_VERSION')
      INTO NAME, INFO
  DO
  BEGIN
    -- The line of the declaration's own COMMENT ON, without the version that
    -- an earlier run put in front of it.
    IF (INFO STARTING WITH 'tavUDR ' AND POSITION(': ' IN INFO) > 0) THEN
      INFO = SUBSTRING(INFO FROM POSITION(': ' IN INFO) + 2);
    EXECUTE STATEMENT 'COMMENT ON FUNCTION ' || NAME || ' IS '''
      || REPLACE('tavUDR ' || VERSION || TRIM(TRAILING ': ' FROM ': ' || COALESCE(INFO, '')),
                 '''', '''''') || '''';
    EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION ' || NAME || ' TO ' || GRANT_TO;
  END
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR.sql GRANT_TO', NULL);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR.sql VERSION', NULL);
END^
SET TERM ;^
COMMIT;

/*
 * Expression indexes.  An index built while these names were the legacy
 * functions may hold keys that the routines compute otherwise (README.md)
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
