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
 * EXECUTE to it on each of its routines that nobody holds EXECUTE on yet (the
 * owner's own privilege aside), and revokes nothing: a re-run, and an
 * upgrade with a new version's script, keep the grants they find, whatever
 * this line says.  GRANT and REVOKE change them.
 *
 * A first install, and a re-run over the routines of this script (an
 * upgrade), work with other users attached: every routine is
 * declared with CREATE OR ALTER, in place, and what calls it keeps working.
 * The script changes nothing, and says why, when the GRANTEE is neither
 * PUBLIC nor an existing role, when it is run by neither the owner nor an
 * administrator, or when one of its names is declared otherwise.  A
 * database that holds the legacy functions of tavUDF.sql moves to the
 * routines with tavUDR-move.sql, which this script points to.
 *
 * It warns when an expression index may call a routine while the
 * database's garbage collector can run in the background: Firebird's
 * SuperServer then crashes when it collects old versions of that table's
 * rows (its tracker's issue 6843).  Give the database GCPolicy = cooperative
 * in the server's databases.conf (README.md, "The garbage collector").
 *
 * Everything happens in one transaction, at its one COMMIT: a script that
 * stops or is stopped before then changes nothing.
 *
 * POWER is a built-in function; the routine is TAV_POWER so as not to
 * replace it.
 */
SET BAIL ON;
SET AUTODDL OFF;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(400)) AS
  DECLARE GRANTEE VARCHAR(255) CHARACTER SET UTF8 =
    'PUBLIC';  -- GRANTEE: PUBLIC (every user), or the name of an existing role
  DECLARE VERSION VARCHAR(20) = '1.4.0';  -- the version of this script and its module
  DECLARE GRANT_TO VARCHAR(600);
  DECLARE DONE INTEGER;
  DECLARE REFUSED DATE;
BEGIN
  GRANTEE = TRIM(GRANTEE);
  IF (UPPER(GRANTEE) = 'PUBLIC') THEN
    GRANT_TO = 'PUBLIC';
  ELSE IF (EXISTS (SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = :GRANTEE)) THEN
    GRANT_TO = 'ROLE "' || REPLACE(GRANTEE, '"', '""') || '"';
  ELSE
  BEGIN
    TAVUDR_SQL = 'GRANTEE ' || GRANTEE
      || ': no such role (roles: SELECT RDB$ROLE_NAME FROM RDB$ROLES)';
    SUSPEND;
    REFUSED = CAST('tavUDR.sql changed nothing: the GRANTEE is neither PUBLIC nor '
                   || 'an existing role' AS DATE);
  END
  -- For the grants at the end, in this connection.
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR.sql GRANT_TO', GRANT_TO);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR.sql VERSION', VERSION);
END^
SET TERM ;^

/*
 * Names declared otherwise stop the script before it changes anything: the
 * legacy functions of tavUDF.sql move with tavUDR-move.sql, in one
 * transaction that also rebuilds their indexes; anything else is left to
 * its owner.
 */
SET BAIL ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(400)) AS
  DECLARE NAME VARCHAR(63);
  DECLARE LEGACY INTEGER;
  DECLARE OTHERS INTEGER = 0;
  DECLARE LEGACIES INTEGER = 0;
  DECLARE REFUSED DATE;
BEGIN
  FOR SELECT TRIM(RDB$FUNCTION_NAME),
             IIF(RDB$LEGACY_FLAG = 1 AND UPPER(RDB$MODULE_NAME) CONTAINING 'TAVUDF', 1, 0)
      FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL
        AND RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100',
                                  'STRBLOB', 'TAV_VERSION')
        AND (RDB$ENGINE_NAME IS DISTINCT FROM 'UDR'
             OR RDB$ENTRYPOINT IS NULL OR RDB$ENTRYPOINT NOT STARTING WITH 'tavUDR!')
      ORDER BY 1
      INTO NAME, LEGACY
  DO
  BEGIN
    IF (LEGACY = 1) THEN
    BEGIN
      LEGACIES = LEGACIES + 1;
      TAVUDR_SQL = 'a legacy function of tavUDF.sql: ' || NAME;
    END
    ELSE
    BEGIN
      OTHERS = OTHERS + 1;
      TAVUDR_SQL = 'declared otherwise, left alone: ' || NAME;
    END
    SUSPEND;
  END
  IF (LEGACIES > 0) THEN
  BEGIN
    TAVUDR_SQL = 'Move them to the routines with tavUDR-move.sql (README.md, "Moving a database").';
    SUSPEND;
    REFUSED = CAST('tavUDR.sql changed nothing: the database holds the legacy functions' AS DATE);
  END
  IF (OTHERS > 0) THEN
  BEGIN
    TAVUDR_SQL = 'To use tavUDR.sql there, drop or rename those first.';
    SUSPEND;
    REFUSED = CAST('tavUDR.sql changed nothing: a name is declared otherwise' AS DATE);
  END
END^
SET TERM ;^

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
    -- EXECUTE for the GRANTEE on a function that nobody holds it on yet (its
    -- owner's own privilege aside): a re-run keeps the grants it finds.
    IF (NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES
                    WHERE RDB$RELATION_NAME = :NAME AND RDB$OBJECT_TYPE = 15
                      AND RDB$PRIVILEGE = 'X' AND RDB$GRANTOR IS DISTINCT FROM RDB$USER)) THEN
      EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION ' || NAME || ' TO ' || GRANT_TO;
  END
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR.sql GRANT_TO', NULL);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR.sql VERSION', NULL);
END^
SET TERM ;^
COMMIT;

/*
 * The garbage collector.  A SuperServer whose collector runs in the
 * background (the default GCPolicy) crashes when it collects old versions
 * of rows under an expression index that calls any UDR routine: Firebird's
 * own fault (its tracker's issue 6843).  The routines are declared either
 * way; the indexes that may call one are listed with the fix.
 */
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(400)) AS
  DECLARE COLLECTOR VARCHAR(200);
  DECLARE GC_ATTACHMENTS INTEGER;
  DECLARE GC_POLICY VARCHAR(40);
  DECLARE NAME VARCHAR(63);
  DECLARE N INTEGER;
BEGIN
  -- COLLECTOR: NULL when this database's garbage collector cannot run in
  -- the background, else why it can (GCPolicy background or combined, the
  -- default, on a SuperServer, or an embedded engine in Super mode).  The
  -- server lists its collector in MON$ATTACHMENTS from the moment it opens
  -- the database, in single-user shutdown too; Firebird 4 and later show
  -- the policy in effect in RDB$CONFIG.  Both only to the owner and the
  -- administrators: for anyone else it cannot tell, and then it can.
  EXECUTE STATEMENT
    'SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 1 '
    || 'AND MON$USER = ''Garbage Collector'''
    WITH AUTONOMOUS TRANSACTION
    INTO GC_ATTACHMENTS;
  COLLECTOR = NULL;
  IF (GC_ATTACHMENTS > 0) THEN
    COLLECTOR = 'a "Garbage Collector" attachment';
  ELSE IF (RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') STARTING WITH '3.') THEN
  BEGIN
    IF (NOT (CURRENT_USER IN ('SYSDBA', (SELECT TRIM(MON$OWNER) FROM MON$DATABASE))
             OR CURRENT_ROLE = 'RDB$ADMIN')) THEN
      COLLECTOR = 'only the owner or an administrator can tell';
  END
  ELSE
  BEGIN
    GC_POLICY = NULL;
    BEGIN
      EXECUTE STATEMENT 'SELECT FIRST 1 LOWER(TRIM(RDB$CONFIG_VALUE)) FROM RDB$CONFIG '
        || 'WHERE RDB$CONFIG_NAME = ''GCPolicy''' INTO GC_POLICY;
      WHEN ANY DO GC_POLICY = NULL;
    END
    IF (GC_POLICY IS NULL) THEN
      COLLECTOR = 'only the owner or an administrator can tell';
    ELSE IF (GC_POLICY IS DISTINCT FROM 'cooperative') THEN
      COLLECTOR = 'GCPolicy = ' || GC_POLICY;
  END
  IF (COLLECTOR IS NOT NULL) THEN
  BEGIN
    N = 0;
    FOR
      -- The active expression indexes that may reach an external routine:
      -- every one whose dependencies do not prove that it reaches none.  An
      -- expression reaches a function directly, through a computed column,
      -- a stored function, a procedure, a package, or an EXECUTE STATEMENT
      -- inside any of them (which leaves no dependency at all), so an index
      -- is proven clear only when every dependency is a column of a table
      -- (followed through computed columns to what those depend on), a
      -- collation or a character set; one with no recorded dependencies is
      -- not.
      WITH RECURSIVE REACH (INDEX_NAME, ON_NAME, ON_TYPE, FIELD_NAME, DEPTH) AS (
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
      INTO NAME
    DO
    BEGIN
      N = N + 1;
      TAVUDR_SQL = 'WARNING: an expression index that may call a routine: ' || NAME;
      SUSPEND;
    END
    IF (N > 0) THEN
    BEGIN
      TAVUDR_SQL = 'WARNING: the garbage collector can run in the background (' || COLLECTOR
        || '): the server crashes when it collects rows under such an index (Firebird issue '
        || '6843). Give the database GCPolicy = cooperative in databases.conf and reopen it '
        || '(README.md, "The garbage collector").';
      SUSPEND;
    END
  END
END^
SET TERM ;^
COMMIT;
-- Back to isql's defaults, for a script that runs this one with INPUT.
SET AUTODDL ON;
SET BAIL OFF;
-- This file is made from sql/tavUDR.sql.in (cmake -P sql/make-scripts.cmake):
-- edit that, then make it again.
