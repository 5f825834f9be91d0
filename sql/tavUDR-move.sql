/*
 * tavUDR-move.sql - moves a database from the legacy functions of
 * tavUDF.sql (module tavUDF) to the UDR routines of tavUDR.sql (module
 * tavUDR, Firebird 3.0 and later), in one transaction: all of it is
 * committed or none of it.
 *
 *   gfix -shut single -force 0 host:/path/db.fdb
 *   isql-fb -i tavUDR-move.sql host:/path/db.fdb
 *   gfix -online normal host:/path/db.fdb
 *
 * (the login from ISC_USER and ISC_PASSWORD, e.g. SYSDBA's from the
 * server's password file, rather than -password on the command line), then
 * reconnect every application.  Run it as the database owner or an
 * administrator (SYSDBA, or with the RDB$ADMIN role).
 *
 * What it does, at its one COMMIT:
 *   - turns each legacy declaration of tavUDF.sql (TAV_POWER, FDOM, LIMPA,
 *     LIMPA_100, STRBLOB, and POWER where tavUDF-power-builtin.sql declared
 *     it) into the routine of the same name with CREATE OR ALTER, in place:
 *     the views, triggers, procedures, computed columns and indexes that
 *     call them keep working;
 *   - keeps every grant the functions have: whoever could not call a
 *     function before cannot call it after.  TAV_POWER_N18_4 and
 *     TAV_VERSION, which the legacy module does not have, get EXECUTE for
 *     those who hold it on every function moved;
 *   - rebuilds every active expression index that may reach a routine
 *     (ALTER INDEX ... ACTIVE), after computing each one's keys with the
 *     routines: where a key cannot be computed, or keys of a UNIQUE index
 *     collide, it names the index and the row or key and changes nothing.
 * Only after the COMMIT does it list the functions moved and the indexes
 * rebuilt.  An isql that is stopped or killed before then leaves the
 * database as it was: the server rolls the transaction back.
 *
 * It changes nothing, and says why, unless:
 *   - the database is in single-user shutdown and this is the first thing
 *     its connection does: an attachment that has called a legacy function
 *     and is still open when the function is replaced can crash the server;
 *   - no database trigger is active: a trigger on connect, on a
 *     transaction or on DDL would call the legacy functions inside the move
 *     itself (ALTER TRIGGER ... INACTIVE before, ... ACTIVE after);
 *   - no expression index can reach a routine while the database's garbage
 *     collector runs in the background: the server then crashes when it
 *     collects old versions of such a table's rows (Firebird's own fault,
 *     its tracker's issue 6843).  The fix is an entry for the database in
 *     the server's databases.conf,
 *         mydb = /path/db.fdb
 *         {
 *           GCPolicy = cooperative
 *         }
 *     the database reopened (every attachment closed, as the shutdown
 *     does), and the move run again;
 *   - each of its names is either a legacy declaration of tavUDF.sql or a
 *     routine of tavUDR.sql, and at least one is legacy (a database without
 *     any is a plain install: tavUDR.sql);
 *   - it is run by the owner or an administrator.
 * Legacy declarations of your own on the module tavUDF (other names) stay
 * legacy; the script lists them.
 */
SET BAIL ON;
SET AUTODDL OFF;
/*
 * First, before anything reads a table: the shutdown mode and what this
 * attachment has read so far, in a monitoring snapshot of its own.  The
 * server reads a function's declaration (RDB$FUNCTIONS, ...) when it first
 * compiles a call of it in an attachment, directly or from a trigger, a
 * procedure or a view; isql itself reads none of these.
 */
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE SHUTDOWN_MODE INTEGER;
  DECLARE FUNCTION_READS BIGINT;
  DECLARE DONE INTEGER;
BEGIN
  EXECUTE STATEMENT
    'SELECT D.MON$SHUTDOWN_MODE, '
    || 'COALESCE(SUM(R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS), 0) '
    || 'FROM MON$DATABASE D '
    || 'LEFT JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = CURRENT_CONNECTION '
    || 'LEFT JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID AND T.MON$TABLE_NAME IN '
    || '(''RDB$FUNCTIONS'', ''RDB$FUNCTION_ARGUMENTS'', ''RDB$PROCEDURES'') '
    || 'LEFT JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID '
    || 'GROUP BY D.MON$SHUTDOWN_MODE'
    WITH AUTONOMOUS TRANSACTION
    INTO SHUTDOWN_MODE, FUNCTION_READS;
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql SHUTDOWN_MODE', SHUTDOWN_MODE);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql FUNCTION_READS', FUNCTION_READS);
END^

/*
 * The checks: nothing changes unless every one holds.
 */
EXECUTE BLOCK RETURNS (TAVUDR_MOVE_SQL VARCHAR(400)) AS
  DECLARE VERSION VARCHAR(20) = '1.4.0';  -- the version of this script and its module
  DECLARE SHUTDOWN_MODE INTEGER;
  DECLARE FUNCTION_READS BIGINT;
  DECLARE COLLECTOR VARCHAR(200);
  DECLARE GC_ATTACHMENTS INTEGER;
  DECLARE GC_POLICY VARCHAR(40);
  DECLARE IS_ADMIN BOOLEAN;
  DECLARE NAME VARCHAR(63);
  DECLARE KIND INTEGER;
  DECLARE LEGACY INTEGER = 0;
  DECLARE MOVED VARCHAR(200) = ',';
  DECLARE ADDED VARCHAR(200) = ',';
  DECLARE REASON VARCHAR(200);
  DECLARE N INTEGER;
  DECLARE DONE INTEGER;
  DECLARE REFUSED DATE;
BEGIN
  SHUTDOWN_MODE = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql SHUTDOWN_MODE');
  FUNCTION_READS = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql FUNCTION_READS');
  IF (FUNCTION_READS IS NULL) THEN
    REFUSED = CAST('tavUDR-move.sql: run the whole script' AS DATE);
  IS_ADMIN = CURRENT_USER IN ('SYSDBA', (SELECT TRIM(MON$OWNER) FROM MON$DATABASE))
             OR CURRENT_ROLE = 'RDB$ADMIN';
  IF (NOT IS_ADMIN) THEN
  BEGIN
    EXECUTE STATEMENT 'SELECT RDB$ROLE_IN_USE(''RDB$ADMIN'') FROM RDB$DATABASE' INTO IS_ADMIN;
    WHEN ANY DO IS_ADMIN = FALSE;
  END
  IF (NOT IS_ADMIN) THEN
  BEGIN
    TAVUDR_MOVE_SQL = 'Run it as the owner of the database, as SYSDBA or with ROLE RDB$ADMIN.';
    SUSPEND;
    REFUSED = CAST('tavUDR-move.sql changed nothing: ' || CURRENT_USER
                   || ' is neither the owner of the database nor an administrator' AS DATE);
  END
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

  -- The names: a legacy declaration of tavUDF.sql (KIND 1), already a
  -- routine of tavUDR.sql (0), or declared otherwise (-1).  POWER is one of
  -- them only where tavUDF-power-builtin.sql declared it: any other POWER is
  -- left alone.
  FOR SELECT TRIM(RDB$FUNCTION_NAME),
             IIF(RDB$LEGACY_FLAG = 1 AND UPPER(RDB$MODULE_NAME) CONTAINING 'TAVUDF', 1,
                 IIF(RDB$ENGINE_NAME = 'UDR' AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!', 0, -1))
      FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL
        AND (RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100',
                                   'STRBLOB', 'TAV_VERSION')
             OR RDB$FUNCTION_NAME = 'POWER' AND RDB$LEGACY_FLAG = 1
                AND UPPER(RDB$MODULE_NAME) CONTAINING 'TAVUDF'
                AND TRIM(RDB$ENTRYPOINT) = 'Power')
      ORDER BY 1
      INTO NAME, KIND
  DO
  BEGIN
    IF (KIND = 1) THEN
    BEGIN
      LEGACY = LEGACY + 1;
      MOVED = MOVED || NAME || ',';
    END
    ELSE IF (KIND = -1) THEN
    BEGIN
      TAVUDR_MOVE_SQL = 'declared otherwise, neither by tavUDF.sql nor by tavUDR.sql: ' || NAME;
      SUSPEND;
      REASON = COALESCE(REASON, 'a name is declared otherwise (drop or rename it first)');
    END
  END
  FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL AND RDB$LEGACY_FLAG = 1
        AND UPPER(RDB$MODULE_NAME) CONTAINING 'TAVUDF'
        AND POSITION(',' || TRIM(RDB$FUNCTION_NAME) || ',' IN :MOVED) = 0
      ORDER BY 1
      INTO NAME
  DO
  BEGIN
    TAVUDR_MOVE_SQL = 'stays legacy (a declaration of your own on tavUDF): ' || NAME;
    SUSPEND;
  END
  IF (LEGACY = 0 AND REASON IS NULL) THEN
  BEGIN
    TAVUDR_MOVE_SQL = 'No legacy declaration of tavUDF.sql here: install or upgrade the routines '
      || 'with tavUDR.sql.';
    SUSPEND;
    REASON = 'no legacy declaration to move';
  END

  IF (LEGACY > 0 AND SHUTDOWN_MODE IS DISTINCT FROM 2) THEN
  BEGIN
    TAVUDR_MOVE_SQL = 'The move is safe only with the database to this script alone. Do:';
    SUSPEND;
    TAVUDR_MOVE_SQL = '  gfix -shut single -force 0 DATABASE   (ends every attachment)';
    SUSPEND;
    TAVUDR_MOVE_SQL = '  isql-fb -i tavUDR-move.sql DATABASE     (this script, nothing before it)';
    SUSPEND;
    TAVUDR_MOVE_SQL = '  gfix -online normal DATABASE, then reconnect the applications';
    SUSPEND;
    REASON = COALESCE(REASON, 'not in single-user shutdown');
  END
  IF (LEGACY > 0 AND FUNCTION_READS > 0) THEN
  BEGIN
    TAVUDR_MOVE_SQL = 'This connection has already compiled calls of functions or procedures:';
    SUSPEND;
    TAVUDR_MOVE_SQL = 'replacing a function it has used can crash the server. Run the script as';
    SUSPEND;
    TAVUDR_MOVE_SQL = 'the first thing in a fresh connection: isql-fb -i tavUDR-move.sql DATABASE';
    SUSPEND;
    REASON = COALESCE(REASON, 'not a fresh connection');
  END
  -- A database trigger (on connect or disconnect, on a transaction, on DDL)
  -- fires inside the move's own connection, between these checks and the
  -- replacement: whatever it calls would be replaced while in use.  Which
  -- triggers reach a function the dependencies cannot tell (a trigger of a
  -- table it writes to, a view, an EXECUTE STATEMENT), so the move waits
  -- until none is active.  (A connection made with isql -nodbtriggers runs
  -- none, but nothing in SQL shows that on Firebird 4 and later.)
  IF (LEGACY > 0) THEN
  BEGIN
    N = 0;
    FOR SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS
        WHERE RDB$RELATION_NAME IS NULL AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0
          AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0
        ORDER BY 1
        INTO NAME
    DO
    BEGIN
      N = N + 1;
      TAVUDR_MOVE_SQL = 'active database trigger: ' || NAME || '   (for the move: ALTER TRIGGER '
        || NAME || ' INACTIVE, then ACTIVE again)';
      SUSPEND;
    END
    IF (N > 0) THEN
    BEGIN
      TAVUDR_MOVE_SQL = 'A database trigger would run inside the move and could call the functions '
        || 'it replaces. Deactivate them for the move, and activate them again after it.';
      SUSPEND;
      REASON = COALESCE(REASON, 'database triggers are active');
    END
  END
  IF (LEGACY > 0 AND COLLECTOR IS NOT NULL) THEN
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
      UNION
      SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
      WHERE RDB$EXPRESSION_BLR IS NOT NULL AND RDB$INDEX_INACTIVE = 1
        AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0
      INTO NAME
    DO
    BEGIN
      N = N + 1;
      TAVUDR_MOVE_SQL = 'expression index that may call a routine: ' || NAME;
      SUSPEND;
    END
    IF (N > 0) THEN
    BEGIN
      TAVUDR_MOVE_SQL = 'The garbage collector of this database can run in the background ('
        || COLLECTOR || '):';
      SUSPEND;
      TAVUDR_MOVE_SQL = 'the server crashes when it collects rows under an index that calls a '
        || 'UDR routine (Firebird issue 6843).';
      SUSPEND;
      TAVUDR_MOVE_SQL = 'Give the database an entry in the server''s databases.conf, on lines '
        || 'of their own:';
      SUSPEND;
      TAVUDR_MOVE_SQL = '  mydb = /path/db.fdb   then   {   then   GCPolicy = cooperative   then   }';
      SUSPEND;
      TAVUDR_MOVE_SQL = 'then reopen the database (gfix -shut single -force 0 closes it) and run '
        || 'the move again.';
      SUSPEND;
      REASON = COALESCE(REASON, 'the garbage collector can run in the background');
    END
  END
  IF (REASON IS NOT NULL) THEN
    REFUSED = CAST('tavUDR-move.sql changed nothing: ' || REASON AS DATE);

  -- For the blocks below, in this connection: what is moved, what is new.
  FOR SELECT N FROM (SELECT 'TAV_POWER' AS N FROM RDB$DATABASE
                     UNION ALL SELECT 'TAV_POWER_N18_4' FROM RDB$DATABASE
                     UNION ALL SELECT 'FDOM' FROM RDB$DATABASE
                     UNION ALL SELECT 'LIMPA' FROM RDB$DATABASE
                     UNION ALL SELECT 'LIMPA_100' FROM RDB$DATABASE
                     UNION ALL SELECT 'STRBLOB' FROM RDB$DATABASE
                     UNION ALL SELECT 'TAV_VERSION' FROM RDB$DATABASE) L
      WHERE NOT EXISTS (SELECT 1 FROM RDB$FUNCTIONS
                        WHERE RDB$FUNCTION_NAME = L.N AND RDB$PACKAGE_NAME IS NULL)
      INTO NAME
  DO
    ADDED = ADDED || TRIM(NAME) || ',';
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql MOVED', MOVED);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql ADDED', ADDED);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql VERSION', VERSION);
END^
SET TERM ;^

/*
 * The routines, in place of the legacy declarations (the same statements
 * as tavUDR.sql's).  Nothing is committed before the end of the script.
 */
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
 * POWER, where it was the legacy function of tavUDF-power-builtin.sql, the
 * version in the comments, and EXECUTE on the routines that are new here.
 */
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE NAME VARCHAR(63);
  DECLARE INFO VARCHAR(1000);
  DECLARE WHO VARCHAR(63);
  DECLARE WHO_TYPE SMALLINT;
  DECLARE MOVED VARCHAR(200);
  DECLARE ADDED VARCHAR(200);
  DECLARE VERSION VARCHAR(20);
  DECLARE DONE INTEGER;
BEGIN
  MOVED = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql MOVED');
  ADDED = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql ADDED');
  VERSION = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql VERSION');
  IF (MOVED IS NULL OR ADDED IS NULL OR VERSION IS NULL) THEN
    DONE = CAST('tavUDR-move.sql: run the whole script' AS DATE);
  IF (MOVED CONTAINING ',POWER,') THEN
  BEGIN
    -- Its grants stay, as for the others.
    EXECUTE STATEMENT '
CREATE OR ALTER FUNCTION POWER (X DOUBLE PRECISION, Y DOUBLE PRECISION)
  RETURNS DOUBLE PRECISION DETERMINISTIC
  EXTERNAL NAME ''tavUDR!Power'' ENGINE UDR';
    EXECUTE STATEMENT 'COMMENT ON FUNCTION POWER IS '
      || '''x raised to the power y, DOUBLE PRECISION, in place of the built-in POWER''';
  END
  FOR SELECT TRIM(RDB$FUNCTION_NAME), CAST(RDB$DESCRIPTION AS VARCHAR(1000)) FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL AND RDB$ENGINE_NAME = 'UDR'
        AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!'
        AND (RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100',
                                   'STRBLOB', 'TAV_VERSION')
             OR RDB$FUNCTION_NAME = 'POWER' AND :MOVED CONTAINING ',POWER,')
      INTO NAME, INFO
  DO
  BEGIN
    IF (INFO STARTING WITH 'tavUDR ' AND POSITION(': ' IN INFO) > 0) THEN
      INFO = SUBSTRING(INFO FROM POSITION(': ' IN INFO) + 2);
    EXECUTE STATEMENT 'COMMENT ON FUNCTION ' || NAME || ' IS '''
      || REPLACE('tavUDR ' || VERSION || TRIM(TRAILING ': ' FROM ': ' || COALESCE(INFO, '')),
                 '''', '''''') || '''';
    -- A routine that is new here: EXECUTE for each user and role that holds
    -- it on every function moved (not the owners' own privileges).
    IF (POSITION(',' || NAME || ',' IN ADDED) > 0) THEN
      FOR SELECT DISTINCT TRIM(P.RDB$USER), P.RDB$USER_TYPE FROM RDB$USER_PRIVILEGES P
          WHERE P.RDB$PRIVILEGE = 'X' AND P.RDB$OBJECT_TYPE = 15 AND P.RDB$USER_TYPE IN (8, 13)
            AND P.RDB$GRANTOR IS DISTINCT FROM P.RDB$USER
            AND POSITION(',' || TRIM(P.RDB$RELATION_NAME) || ',' IN :MOVED) > 0
            AND NOT EXISTS (
              SELECT 1 FROM RDB$FUNCTIONS F
              WHERE F.RDB$PACKAGE_NAME IS NULL
                AND POSITION(',' || TRIM(F.RDB$FUNCTION_NAME) || ',' IN :MOVED) > 0
                AND NOT EXISTS (
                  SELECT 1 FROM RDB$USER_PRIVILEGES Q
                  WHERE Q.RDB$RELATION_NAME = F.RDB$FUNCTION_NAME AND Q.RDB$OBJECT_TYPE = 15
                    AND Q.RDB$PRIVILEGE = 'X' AND Q.RDB$USER = P.RDB$USER
                    AND Q.RDB$USER_TYPE = P.RDB$USER_TYPE))
          INTO WHO, WHO_TYPE
      DO
        EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION ' || NAME || ' TO '
          || IIF(WHO = 'PUBLIC' AND WHO_TYPE = 8, 'PUBLIC',
                 IIF(WHO_TYPE = 13, 'ROLE "', 'USER "') || REPLACE(WHO, '"', '""') || '"');
  END
END^
SET TERM ;^

/*
 * The expression indexes that may reach a routine, with the routines'
 * keys.  Each index's expression is first computed over its table in this
 * transaction, where the names are already the routines: a key that cannot
 * be computed, or keys that collide in a UNIQUE index, would make the
 * rebuild fail at the COMMIT, so the script names the index and the row (by
 * its primary key, else its RDB$DB_KEY) or the key, and changes nothing.
 * Then each index is rebuilt with ALTER INDEX ... ACTIVE, which takes
 * effect at the COMMIT.  Inactive expression indexes stay inactive;
 * ALTER INDEX ... ACTIVE builds one with the routines.
 */
SET TERM ^;
EXECUTE BLOCK RETURNS (INDEX_NAME VARCHAR(63), PROBLEM VARCHAR(400)) AS
  DECLARE NAME VARCHAR(63);
  DECLARE TABLE_NAME VARCHAR(63);
  DECLARE E VARCHAR(8000);
  DECLARE IS_UNIQUE SMALLINT;
  DECLARE T VARCHAR(70);
  DECLARE ROW_KEY VARCHAR(2000);
  DECLARE DBK CHAR(8) CHARACTER SET OCTETS;
  DECLARE N BIGINT;
  DECLARE KEY_TEXT VARCHAR(400);
  DECLARE FAILED SMALLINT;
  DECLARE PROBLEMS INTEGER = 0;
  DECLARE DONE INTEGER;
BEGIN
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
      INTO INDEX_NAME
  DO
  BEGIN
    SELECT TRIM(RDB$RELATION_NAME), CAST(RDB$EXPRESSION_SOURCE AS VARCHAR(8000)),
           COALESCE(RDB$UNIQUE_FLAG, 0)
      FROM RDB$INDICES WHERE RDB$INDEX_NAME = :INDEX_NAME
      INTO TABLE_NAME, E, IS_UNIQUE;
    T = '"' || REPLACE(TABLE_NAME, '"', '""') || '"';
    FAILED = 0;
    -- Every key as the routines compute it, from the rows themselves (PLAN
    -- ... NATURAL: the index itself still holds the legacy keys, and the
    -- optimizer would read them for the same expression).  An index made
    -- before the server kept the expression's text has none: its rebuild is
    -- checked only at the COMMIT.
    IF (E IS NOT NULL) THEN
    BEGIN
      BEGIN
        EXECUTE STATEMENT 'SELECT COUNT(' || E || ') FROM ' || T || ' PLAN (' || T || ' NATURAL)'
          INTO N;
        WHEN ANY DO FAILED = 1;
      END
      IF (FAILED = 1) THEN
      BEGIN
        -- The first row whose key fails, named by its primary key where the
        -- table has one.
        ROW_KEY = NULL;
        FOR SELECT TRIM(S.RDB$FIELD_NAME)
            FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$INDEX_SEGMENTS S
              ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME
            WHERE C.RDB$RELATION_NAME = :TABLE_NAME AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'
            ORDER BY S.RDB$FIELD_POSITION
            INTO NAME
        DO
          ROW_KEY = COALESCE(ROW_KEY || ' || '', '' || ', '') || ''''
            || REPLACE(NAME, '''', '''''') || ' = '' || COALESCE(CAST("'
            || REPLACE(NAME, '"', '""') || '" AS VARCHAR(100)), ''NULL'')';
        FOR EXECUTE STATEMENT 'SELECT RDB$DB_KEY FROM ' || T INTO DBK DO
        BEGIN
          BEGIN
            EXECUTE STATEMENT ('SELECT COUNT(' || E || ') FROM ' || T || ' WHERE RDB$DB_KEY = ?')
              (DBK) INTO N;
            WHEN ANY DO FAILED = 2;
          END
          IF (FAILED = 2) THEN
            LEAVE;
        END
        KEY_TEXT = NULL;
        IF (FAILED = 2 AND ROW_KEY IS NOT NULL) THEN
        BEGIN
          EXECUTE STATEMENT ('SELECT ' || ROW_KEY || ' FROM ' || T || ' WHERE RDB$DB_KEY = ?')
            (DBK) INTO KEY_TEXT;
          WHEN ANY DO KEY_TEXT = NULL;
        END
        PROBLEM = 'its key cannot be computed for '
          || COALESCE('the row ' || KEY_TEXT || ' of ', 'a row of ') || TABLE_NAME || ': ' || E;
        PROBLEMS = PROBLEMS + 1;
        SUSPEND;
      END
      ELSE IF (IS_UNIQUE = 1) THEN
      BEGIN
        N = 0;
        EXECUTE STATEMENT 'SELECT FIRST 1 CAST(K AS VARCHAR(400)), COUNT(*) FROM (SELECT '
          || E || ' AS K FROM ' || T || ' PLAN (' || T || ' NATURAL)) '
          || 'WHERE K IS NOT NULL GROUP BY K HAVING COUNT(*) > 1'
          INTO KEY_TEXT, N;
        IF (N > 1) THEN
        BEGIN
          PROBLEM = 'UNIQUE, but ' || N || ' rows of ' || TABLE_NAME || ' have the key '
            || COALESCE(KEY_TEXT, '(a value)') || ': ' || E;
          PROBLEMS = PROBLEMS + 1;
          SUSPEND;
        END
      END
    END
    IF (PROBLEMS = 0) THEN
      EXECUTE STATEMENT 'ALTER INDEX "' || REPLACE(INDEX_NAME, '"', '""') || '" ACTIVE';
  END
  IF (PROBLEMS > 0) THEN
  BEGIN
    INDEX_NAME = NULL;
    PROBLEM = 'Nothing was changed. Correct those rows, or alter or drop those indexes, and '
      || 'run the move again.';
    SUSPEND;
    DONE = CAST('tavUDR-move.sql changed nothing: ' || PROBLEMS
                || ' of the indexes cannot be rebuilt with the routines (listed above)' AS DATE);
  END
END^
SET TERM ;^
COMMIT;

/*
 * Committed: what was moved and rebuilt, as the database now holds it (the
 * indexes that may reach a routine are those the block above rebuilt: the
 * move changed no dependency).
 */
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_MOVE_SQL VARCHAR(400)) AS
  DECLARE NAME VARCHAR(63);
  DECLARE MOVED VARCHAR(200);
  DECLARE DONE INTEGER;
BEGIN
  MOVED = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql MOVED');
  FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL AND RDB$ENGINE_NAME = 'UDR'
        AND POSITION(',' || TRIM(RDB$FUNCTION_NAME) || ',' IN :MOVED) > 0
      ORDER BY 1
      INTO NAME
  DO
  BEGIN
    TAVUDR_MOVE_SQL = 'moved to the routine: ' || NAME;
    SUSPEND;
  END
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
    TAVUDR_MOVE_SQL = 'index rebuilt: ' || NAME;
    SUSPEND;
  END
  FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
      WHERE RDB$EXPRESSION_BLR IS NOT NULL AND RDB$INDEX_INACTIVE = 1
      ORDER BY 1
      INTO NAME
  DO
  BEGIN
    TAVUDR_MOVE_SQL = 'index inactive, left so (ALTER INDEX ... ACTIVE builds it): ' || NAME;
    SUSPEND;
  END
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql MOVED', NULL);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql ADDED', NULL);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql VERSION', NULL);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql SHUTDOWN_MODE', NULL);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql FUNCTION_READS', NULL);
END^
SET TERM ;^
COMMIT;
-- Back to isql's defaults, for a script that runs this one with INPUT.
SET AUTODDL ON;
SET BAIL OFF;
-- This file is made from sql/tavUDR-move.sql.in (cmake -P sql/make-scripts.cmake):
-- edit that, then make it again.
