/*
 * tavUDR-move-check.sql - what tavUDR-move.sql would do to this database,
 * and every refusal it would give, changing nothing.
 *
 *   gfix -shut single -force 0 host:/path/db.fdb
 *   isql-fb -i tavUDR-move-check.sql host:/path/db.fdb
 *   gfix -online normal host:/path/db.fdb
 *
 * It is the move itself, made from the same source, but for its end: it
 * runs every check and every step of the move in one transaction, lists
 * what the move would do (the functions it would move, whom it would grant
 * the routines that are new, the indexes it would rebuild, those it would
 * leave inactive), or what it would refuse and why, and then rolls the
 * transaction back.  So it asks for what the move asks for (single-user
 * shutdown, a fresh connection, no active database trigger, the owner or
 * an administrator): where the move would refuse, it refuses with the same
 * lines, ending "tavUDR-move.sql would refuse: ...", and a non-zero
 * exit status; where the move would go through, it lists the same lines as
 * the move, each said as what would be done ("would be moved to the
 * routine: TAV_POWER", "index would be rebuilt: ..."), and exits 0.  Like
 * the move it computes every key of the indexes it would rebuild with the
 * routines, so a key the routines cannot compute is found here too.
 *
 * Its parts, each from a line "-- == N. ...":
 *   1. This connection: its shutdown mode, what it has read
 *   2. Built-in functions that a declaration hides
 *   3. The checks: nothing changes unless every one holds
 *   4. The routines, in place of the legacy declarations
 *   5. The index guard
 *   6. POWER, the version stamps, the grants of the new routines
 *   7. The indexes: their keys computed with the routines, then rebuilt
 *   8. Before the rollback: the report
 */
SET BAIL ON;
SET AUTODDL OFF;
-- == 1. This connection: its shutdown mode, what it has read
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
SET TERM ;^
/*
 * Reading this script.
 *
 * Where it must stop, it stops by an error of its own making:
 * CAST('what is wrong' AS DATE) fails with "conversion error from string
 * "what is wrong"", which isql prints; under SET BAIL ON isql then stops,
 * the server rolls back what is not committed, and isql exits with status
 * 1.  (The server keeps about 100 characters of such a text: longer
 * explanations go in the lines before it.)
 *
 * The numbers it compares are the catalogue's codes:
 *   RDB$DEPENDENCIES, RDB$DEPENDENT_TYPE and RDB$DEPENDED_ON_TYPE:
 *     0 table, 1 view, 2 trigger, 3 computed column (its domain RDB$nnn),
 *     5 procedure, 6 expression index, 7 exception, 11 character set,
 *     15 function, 17 collation, 18 package header, 19 package body,
 *     37 condition of a partial index (Firebird 5 and later);
 *   RDB$USER_PRIVILEGES: RDB$OBJECT_TYPE 15 a function, RDB$PRIVILEGE 'X'
 *     EXECUTE, RDB$USER_TYPE 8 a user (PUBLIC too) and 13 a role;
 *   RDB$FUNCTIONS.RDB$LEGACY_FLAG 1: a legacy external function;
 *   MON$ATTACHMENTS.MON$SYSTEM_FLAG 1: the server's own attachments (the
 *     garbage collector's among them).
 */
-- == 2. Built-in functions that a declaration hides
-- Built-in functions this script calls.  A function declared with the name
-- of one of these (REPLACE, ABS, ...) takes its place in every statement
-- compiled afterwards: this script would run it with its runner's rights,
-- and quote names with it.  Such a declaration stops the script here,
-- before it has changed anything.  This block itself calls none of them.
-- The list is every name that a script of sql/ calls in a form a
-- declaration can take the place of (test/builtin-forms.txt, measured by
-- tools/builtin-shadowing.sh; the test sql_scripts.builtins checks it);
-- every other call is written in a form that no declaration replaces
-- (SUBSTRING(x FROM 1 FOR n), not LEFT(x, n)).
-- (The text of the error that stops a script is at most about 100
-- characters long: the names go in the lines before it.)
SET BAIL ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_MOVE_CHECK_SQL VARCHAR(300) CHARACTER SET UTF8) AS
  DECLARE NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE OWNER_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE N INTEGER = 0;
  DECLARE REFUSED DATE;
BEGIN
  FOR SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME), TRIM(TRAILING FROM RDB$OWNER_NAME)
      FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL
        AND RDB$FUNCTION_NAME IN ('ABS', 'ASCII_CHAR', 'ASCII_VAL', 'BIN_AND', 'BIN_SHR', 'REPLACE',
                                  'RPAD', 'RDB$ROLE_IN_USE')
      ORDER BY 1
      INTO NAME, OWNER_NAME
  DO
  BEGIN
    N = N + 1;
    TAVUDR_MOVE_CHECK_SQL = 'the function ' || NAME || ' of ' || OWNER_NAME || ' takes the place of the built-in '
      || NAME || ', which this script calls: drop or rename it first';
    SUSPEND;
  END
  IF (N > 0) THEN
    REFUSED = CAST('tavUDR-move-check.sql stopped, having changed nothing: a function hides a built-in' AS DATE);
END^
SET TERM ;^
SET BAIL OFF;
SET BAIL ON;
SET TERM ^;

-- == 3. The checks: nothing changes unless every one holds
/*
 * The checks: nothing changes unless every one holds.
 */
EXECUTE BLOCK RETURNS (TAVUDR_MOVE_CHECK_SQL VARCHAR(600) CHARACTER SET UTF8) AS
  DECLARE VERSION VARCHAR(20) = '1.5.0';  -- the version of this script and its module
  DECLARE SHUTDOWN_MODE INTEGER;
  DECLARE FUNCTION_READS BIGINT;
  DECLARE COLLECTOR VARCHAR(200);
  DECLARE GC_ATTACHMENTS INTEGER;
  DECLARE GC_POLICY VARCHAR(40);
  DECLARE IS_ADMIN BOOLEAN;
  DECLARE NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE INDEX_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE OBJECT_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE OBJECT_TYPE SMALLINT;
  DECLARE PACKAGE_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE OWNER_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE OBJECT_TEXT VARCHAR(300) CHARACTER SET UTF8;
  DECLARE LISTED BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE INDEX_TEXT BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE CONDITION_TEXT BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE HAS_CONDITIONS BOOLEAN;
  DECLARE OURS BOOLEAN;
  DECLARE PATHS INTEGER;
  DECLARE FOREIGN_OBJECTS INTEGER;
  DECLARE KIND INTEGER;
  DECLARE LEGACY INTEGER = 0;
  DECLARE MOVED VARCHAR(200) = ',';
  DECLARE ADDED VARCHAR(200) = ',';
  DECLARE REASON VARCHAR(200);
  DECLARE N INTEGER;
  DECLARE DONE INTEGER;
  DECLARE REFUSED DATE;
  -- A name as a message shows it: as it is where it reads as a plain
  -- identifier, else in double quotes (its own doubled), with control
  -- characters as '?', so that " LIX" and LIX, or a name holding a line
  -- break, are never shown as another.
  DECLARE FUNCTION SHOWN (N VARCHAR(63) CHARACTER SET UTF8)
    RETURNS VARCHAR(130) CHARACTER SET UTF8
  AS
    DECLARE I INTEGER = 1;
    DECLARE S VARCHAR(130) CHARACTER SET UTF8 = '';
  BEGIN
    IF (N IS NULL) THEN
      RETURN '(none)';
    N = TRIM(TRAILING FROM N);  -- a name's pad in the catalogue
    IF (N SIMILAR TO '[A-Z][A-Z0-9\_$]*' ESCAPE '\') THEN
      RETURN N;
    WHILE (I <= CHAR_LENGTH(N)) DO
    BEGIN
      S = S || IIF(SUBSTRING(N FROM I FOR 1) < ' ', '?', SUBSTRING(N FROM I FOR 1));
      I = I + 1;
    END
    RETURN '"' || REPLACE(S, '"', '""') || '"';
  END
  -- Whose code this script may run with its runner's rights: SYSDBA's, the
  -- database owner's, and that of the users granted RDB$ADMIN in it.  Code
  -- of anyone else runs, when this script runs it, with the rights of the
  -- DBA who runs the script (PSQL runs as its caller on Firebird 3.0), and
  -- so could grant its owner anything.
  DECLARE FUNCTION TRUSTED_USER (WHO VARCHAR(63) CHARACTER SET UTF8) RETURNS BOOLEAN AS
  BEGIN
    RETURN WHO = 'SYSDBA'
      OR WHO = (SELECT TRIM(TRAILING FROM MON$OWNER) FROM MON$DATABASE)
      OR EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES
                 WHERE RDB$RELATION_NAME = 'RDB$ADMIN' AND RDB$PRIVILEGE = 'M'
                   AND RDB$USER = :WHO AND RDB$USER_TYPE = 8);
  END
  -- Whether the text T names N, as a word of its own (any case).
  DECLARE FUNCTION NAMES_IT (T BLOB SUB_TYPE TEXT CHARACTER SET UTF8, N VARCHAR(63) CHARACTER SET UTF8)
    RETURNS BOOLEAN
  AS
    DECLARE P INTEGER;
  BEGIN
    T = UPPER(T);
    N = UPPER(N);
    P = POSITION(N IN T);
    WHILE (P > 0) DO
    BEGIN
      IF ((P = 1 OR CAST(SUBSTRING(T FROM P - 1 FOR 1) AS VARCHAR(1) CHARACTER SET UTF8)
                    NOT SIMILAR TO '[A-Z0-9_$]')
          AND CAST(SUBSTRING(T FROM P + CHAR_LENGTH(N) FOR 1) AS VARCHAR(1) CHARACTER SET UTF8)
              NOT SIMILAR TO '[A-Z0-9_$]') THEN
        RETURN TRUE;
      T = SUBSTRING(T FROM P + 1);
      P = POSITION(N IN T);
    END
    RETURN FALSE;
  END
  -- The active expression and partial indexes that may reach a routine, as
  -- the move's first block found them (REACHING_INDEXES, once) and kept
  -- them in this connection: one name a context variable,
  -- 'tavUDR-move.sql INDEX 1' to 'tavUDR-move.sql INDEX n', n in
  -- 'tavUDR-move.sql INDEXES'.  The move changes no dependency, so they are
  -- the indexes it rebuilds.
  DECLARE PROCEDURE KEPT_INDEXES RETURNS (NAME VARCHAR(63) CHARACTER SET UTF8) AS
    DECLARE I INTEGER = 1;
    DECLARE N INTEGER;
  BEGIN
    N = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql INDEXES');
    WHILE (I <= N) DO
    BEGIN
      NAME = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql INDEX ' || I);
      SUSPEND;
      I = I + 1;
    END
  END
BEGIN
  SHUTDOWN_MODE = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql SHUTDOWN_MODE');
  FUNCTION_READS = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql FUNCTION_READS');
  IF (FUNCTION_READS IS NULL) THEN
    REFUSED = CAST('tavUDR-move.sql: run the whole script' AS DATE);
  IS_ADMIN = CURRENT_USER IN ('SYSDBA', (SELECT TRIM(TRAILING FROM MON$OWNER) FROM MON$DATABASE))
             OR CURRENT_ROLE = 'RDB$ADMIN';
  IF (NOT IS_ADMIN) THEN
  BEGIN
    EXECUTE STATEMENT 'SELECT RDB$ROLE_IN_USE(''RDB$ADMIN'') FROM RDB$DATABASE' INTO IS_ADMIN;
    WHEN ANY DO IS_ADMIN = FALSE;
  END
  IF (NOT IS_ADMIN) THEN
  BEGIN
    TAVUDR_MOVE_CHECK_SQL = 'Run it as the owner of the database, as SYSDBA or with ROLE RDB$ADMIN.';
    SUSPEND;
    -- (cut to the 102 characters the error can carry)
    REFUSED = CAST(SUBSTRING('tavUDR-move-check.sql changed nothing: ' || CURRENT_USER
                             || ' is neither the owner of the database nor an administrator'
                             FROM 1 FOR 102) AS DATE);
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
    IF (NOT (CURRENT_USER IN ('SYSDBA', (SELECT TRIM(TRAILING FROM MON$OWNER) FROM MON$DATABASE))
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
  FOR SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME),
             IIF(RDB$LEGACY_FLAG = 1 AND UPPER(RDB$MODULE_NAME) CONTAINING 'TAVUDF', 1,
                 IIF(RDB$ENGINE_NAME = 'UDR' AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!', 0, -1)),
             TRIM(TRAILING FROM RDB$OWNER_NAME),
             IIF(RDB$LEGACY_FLAG = 1, 'a legacy function', IIF(RDB$ENGINE_NAME IS NULL,
                 'a PSQL function', 'an external function'))
      FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL
        AND (RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100', 'STRBLOB', 'TAV_VERSION')
             OR RDB$FUNCTION_NAME = 'POWER' AND RDB$LEGACY_FLAG = 1
                AND UPPER(RDB$MODULE_NAME) CONTAINING 'TAVUDF'
                AND TRIM(TRAILING FROM RDB$ENTRYPOINT) = 'Power')
      ORDER BY 1
      INTO NAME, KIND, OWNER_NAME, OBJECT_TEXT
  DO
  BEGIN
    IF (KIND = 1) THEN
    BEGIN
      LEGACY = LEGACY + 1;
      MOVED = MOVED || NAME || ',';
    END
    ELSE IF (KIND = -1) THEN
    BEGIN
      TAVUDR_MOVE_CHECK_SQL = 'declared otherwise, neither by tavUDF.sql nor by tavUDR.sql: ' || NAME
        || ' (' || OBJECT_TEXT || ' of ' || SHOWN(OWNER_NAME) || ')';
      SUSPEND;
      REASON = COALESCE(REASON, 'a name is declared otherwise (drop or rename it first)');
    END
  END
  FOR SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL AND RDB$LEGACY_FLAG = 1
        AND UPPER(RDB$MODULE_NAME) CONTAINING 'TAVUDF'
        AND POSITION(',' || TRIM(TRAILING FROM RDB$FUNCTION_NAME) || ',' IN :MOVED) = 0
      ORDER BY 1
      INTO NAME
  DO
  BEGIN
    TAVUDR_MOVE_CHECK_SQL = 'stays legacy (a declaration of your own on tavUDF): ' || SHOWN(NAME);
    SUSPEND;
  END
  IF (LEGACY = 0 AND REASON IS NULL) THEN
  BEGIN
    TAVUDR_MOVE_CHECK_SQL = 'No legacy declaration of tavUDF.sql here: install or upgrade the routines '
      || 'with tavUDR.sql.';
    SUSPEND;
    REASON = 'no legacy declaration to move';
  END

  IF (LEGACY > 0 AND SHUTDOWN_MODE IS DISTINCT FROM 2) THEN
  BEGIN
    TAVUDR_MOVE_CHECK_SQL = 'The move is safe only with the database to this script alone. Do:';
    SUSPEND;
    TAVUDR_MOVE_CHECK_SQL = '  gfix -shut single -force 0 DATABASE   (ends every attachment)';
    SUSPEND;
    TAVUDR_MOVE_CHECK_SQL = '  isql-fb -i tavUDR-move.sql DATABASE     (this script, nothing before it)';
    SUSPEND;
    TAVUDR_MOVE_CHECK_SQL = '  gfix -online normal DATABASE, then reconnect the applications';
    SUSPEND;
    REASON = COALESCE(REASON, 'not in single-user shutdown');
  END
  IF (LEGACY > 0 AND FUNCTION_READS > 0) THEN
  BEGIN
    TAVUDR_MOVE_CHECK_SQL = 'This connection has already compiled calls of functions or procedures:';
    SUSPEND;
    TAVUDR_MOVE_CHECK_SQL = 'replacing a function it has used can crash the server. Run the script as';
    SUSPEND;
    TAVUDR_MOVE_CHECK_SQL = 'the first thing in a fresh connection: isql-fb -i tavUDR-move.sql DATABASE';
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
    -- The index guard of tavUDR.sql (below) is not one of them: it reads
    -- the catalogue and calls no function.
    FOR SELECT TRIM(TRAILING FROM RDB$TRIGGER_NAME) FROM RDB$TRIGGERS
        WHERE RDB$RELATION_NAME IS NULL AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0
          AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0
          AND NOT (RDB$TRIGGER_NAME IN ('TAV_INDEX_GUARD', 'TAV_INDEX_GUARD_COMMIT') AND RDB$RELATION_NAME IS NULL
             AND RDB$TRIGGER_SOURCE CONTAINING '-- tavUDR index guard')
        ORDER BY 1
        INTO NAME
    DO
    BEGIN
      N = N + 1;
      TAVUDR_MOVE_CHECK_SQL = 'active database trigger: ' || SHOWN(NAME) || '   (for the move: ALTER TRIGGER '
        || SHOWN(NAME) || ' INACTIVE, then ACTIVE again)';
      SUSPEND;
    END
    IF (N > 0) THEN
    BEGIN
      TAVUDR_MOVE_CHECK_SQL = 'A database trigger would run inside the move and could call the functions '
        || 'it replaces. Deactivate them for the move, and activate them again after it.';
      SUSPEND;
      REASON = COALESCE(REASON, 'database triggers are active');
    END
  END
  -- Code of other users in the indexes.  Computing an index's keys and
  -- rebuilding it (below) runs whatever its expression or condition calls,
  -- with the rights of this script's runner: a PSQL function, procedure or
  -- package, the triggers of a table such code writes to, and what each of
  -- those calls in turn, as the dependencies record them.  The move does
  -- neither for an index that reaches code owned by anyone but SYSDBA, the
  -- database's owner or an administrator (TRUSTED_USER), apart from the routines
  -- of tavUDR, whoever declared them: it names the index, the code and its
  -- owner, and changes nothing.  A chain of more than 10,000 paths is not
  -- followed to its end, and refused as well.
  -- The indexes that may reach a routine, found here once and kept for
  -- every block below (KEPT_INDEXES).  A connection holds at most 1,000
  -- context variables: the move takes up to 900 such indexes.
  N = 0;
  FOR
      -- The active indexes that may reach an external routine: every
      -- expression index (its expression: dependencies of type 6) and every
      -- partial index of Firebird 5 and later (its condition: type 37) whose
      -- dependencies do not prove that it reaches none.  An expression
      -- reaches a function directly, through a computed column, a stored
      -- function, a procedure, a package, or an EXECUTE STATEMENT inside any
      -- of them (which leaves no dependency at all), so an index is proven
      -- clear only when every dependency is a column of a table (followed
      -- through computed columns to what those depend on), a collation or a
      -- character set; an expression index with no recorded dependencies is
      -- not.
      WITH RECURSIVE REACH (INDEX_NAME, ON_NAME, ON_TYPE, FIELD_NAME, DEPTH) AS (
          SELECT I.RDB$INDEX_NAME, D.RDB$DEPENDED_ON_NAME, D.RDB$DEPENDED_ON_TYPE,
                 D.RDB$FIELD_NAME, 0
          FROM RDB$INDICES I JOIN RDB$DEPENDENCIES D
            ON D.RDB$DEPENDENT_NAME = I.RDB$INDEX_NAME AND D.RDB$DEPENDENT_TYPE IN (6, 37)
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
      SELECT TRIM(TRAILING FROM I.RDB$INDEX_NAME) FROM RDB$INDICES I
      WHERE (I.RDB$EXPRESSION_BLR IS NOT NULL
             OR EXISTS (SELECT 1 FROM RDB$DEPENDENCIES C
                        WHERE C.RDB$DEPENDENT_NAME = I.RDB$INDEX_NAME AND C.RDB$DEPENDENT_TYPE = 37))
        AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0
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
    N = N + 1;
    IF (N <= 900) THEN
      DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql INDEX ' || N, INDEX_NAME);
    -- Firebird 3 keeps a name's characters beyond U+FFFF cut to 16 bits:
    -- the name read back then finds no index, and no ALTER INDEX could
    -- rebuild it.
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :INDEX_NAME)) THEN
    BEGIN
      TAVUDR_MOVE_CHECK_SQL = 'index ' || SHOWN(INDEX_NAME) || ' has a name this server cannot look up again '
        || '(on Firebird 3, characters beyond U+FFFF): the move could not rebuild it. Its owner '
        || 'drops it and creates it again under another name, then run the move again.';
      SUSPEND;
      REASON = COALESCE(REASON, 'an index cannot be named');
    END
  END
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql INDEXES', IIF(N < 900, N, 900));
  IF (N > 900) THEN
  BEGIN
    TAVUDR_MOVE_CHECK_SQL = N || ' expression and partial indexes may reach a routine: the move rebuilds '
      || 'at most 900 at a time. Make the others inactive for the move (ALTER INDEX name '
      || 'INACTIVE), then build them with ALTER INDEX name ACTIVE after it.';
    SUSPEND;
    REASON = COALESCE(REASON, 'more than 900 indexes to rebuild');
  END
  IF (LEGACY > 0) THEN
  BEGIN
    FOREIGN_OBJECTS = 0;
    HAS_CONDITIONS = EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                             WHERE RDB$RELATION_NAME = 'RDB$INDICES'
                               AND RDB$FIELD_NAME = 'RDB$CONDITION_SOURCE');
    FOR SELECT NAME FROM KEPT_INDEXES INTO INDEX_NAME
    DO
    BEGIN
      PATHS = 0;
      LISTED = '|';
      FOR WITH RECURSIVE CODE (ON_NAME, ON_TYPE, PACKAGE_NAME, FIELD_NAME, IN_CODE, DEPTH) AS (
              SELECT D.RDB$DEPENDED_ON_NAME, D.RDB$DEPENDED_ON_TYPE, D.RDB$PACKAGE_NAME,
                     D.RDB$FIELD_NAME, 0, 0
              FROM RDB$DEPENDENCIES D
              WHERE D.RDB$DEPENDENT_NAME = :INDEX_NAME AND D.RDB$DEPENDENT_TYPE IN (6, 37)
            UNION ALL
              -- what code calls (dependent types: 2 trigger, 5 procedure, 15
              -- function, 18 package, 19 package body; a packaged routine's
              -- dependencies are its package's), what a computed column's
              -- expression (3) or a view (1) reads
              SELECT D.RDB$DEPENDED_ON_NAME, D.RDB$DEPENDED_ON_TYPE, D.RDB$PACKAGE_NAME,
                     D.RDB$FIELD_NAME, IIF(D.RDB$DEPENDENT_TYPE = 3, C.IN_CODE, 1), C.DEPTH + 1
              FROM CODE C JOIN RDB$DEPENDENCIES D ON
                   (C.ON_TYPE IN (2, 5, 15) AND C.PACKAGE_NAME IS NULL
                    AND D.RDB$DEPENDENT_NAME = C.ON_NAME AND D.RDB$DEPENDENT_TYPE = C.ON_TYPE
                    AND D.RDB$PACKAGE_NAME IS NULL)
                OR (C.ON_TYPE IN (5, 15) AND C.PACKAGE_NAME IS NOT NULL
                    AND D.RDB$DEPENDENT_NAME = C.PACKAGE_NAME AND D.RDB$DEPENDENT_TYPE IN (18, 19))
                OR (C.ON_TYPE IN (18, 19)
                    AND D.RDB$DEPENDENT_NAME = C.ON_NAME AND D.RDB$DEPENDENT_TYPE IN (18, 19))
                OR (C.ON_TYPE = 0 AND C.FIELD_NAME IS NOT NULL AND D.RDB$DEPENDENT_TYPE = 3
                    AND D.RDB$DEPENDENT_NAME = (
                      SELECT FIRST 1 RF.RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS RF
                      JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
                      WHERE RF.RDB$RELATION_NAME = C.ON_NAME AND RF.RDB$FIELD_NAME = C.FIELD_NAME
                        AND F.RDB$COMPUTED_BLR IS NOT NULL))
                OR (C.ON_TYPE = 0 AND D.RDB$DEPENDENT_NAME = C.ON_NAME AND D.RDB$DEPENDENT_TYPE = 1)
              WHERE C.DEPTH < 32
            UNION ALL
              -- a table that code refers to: its triggers, which fire when the
              -- code writes to it
              SELECT T.RDB$TRIGGER_NAME, 2, NULL, NULL, 1, C.DEPTH + 1
              FROM CODE C JOIN RDB$TRIGGERS T ON T.RDB$RELATION_NAME = C.ON_NAME
              WHERE C.ON_TYPE = 0 AND C.IN_CODE = 1 AND C.FIELD_NAME IS NULL AND C.DEPTH < 32)
          SELECT TRIM(TRAILING FROM ON_NAME), ON_TYPE, TRIM(TRAILING FROM PACKAGE_NAME) FROM CODE
          INTO OBJECT_NAME, OBJECT_TYPE, PACKAGE_NAME
      DO
      BEGIN
        PATHS = PATHS + 1;
        IF (PATHS > 10000) THEN
          LEAVE;
        OWNER_NAME = NULL;
        OURS = FALSE;
        OBJECT_TEXT = NULL;
        IF (OBJECT_TYPE IN (5, 15, 18, 19) AND (PACKAGE_NAME IS NOT NULL OR OBJECT_TYPE > 15)) THEN
        BEGIN
          OBJECT_TEXT = 'PACKAGE ' || SHOWN(COALESCE(PACKAGE_NAME, OBJECT_NAME));
          SELECT FIRST 1 TRIM(TRAILING FROM RDB$OWNER_NAME), COALESCE(RDB$SYSTEM_FLAG, 0) = 1
            FROM RDB$PACKAGES WHERE RDB$PACKAGE_NAME = COALESCE(:PACKAGE_NAME, :OBJECT_NAME)
            INTO OWNER_NAME, OURS;
        END
        ELSE IF (OBJECT_TYPE = 15) THEN
        BEGIN
          OBJECT_TEXT = 'FUNCTION ' || SHOWN(OBJECT_NAME);
          -- least trusted first, should one name stand for several
          SELECT FIRST 1 TRIM(TRAILING FROM RDB$OWNER_NAME),
                 COALESCE(RDB$SYSTEM_FLAG, 0) = 1
                 OR (RDB$ENGINE_NAME = 'UDR' AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!')
            FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = :OBJECT_NAME AND RDB$PACKAGE_NAME IS NULL
            ORDER BY 2
            INTO OWNER_NAME, OURS;
        END
        ELSE IF (OBJECT_TYPE = 5) THEN
        BEGIN
          OBJECT_TEXT = 'PROCEDURE ' || SHOWN(OBJECT_NAME);
          SELECT FIRST 1 TRIM(TRAILING FROM RDB$OWNER_NAME), COALESCE(RDB$SYSTEM_FLAG, 0) = 1
            FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :OBJECT_NAME AND RDB$PACKAGE_NAME IS NULL
            ORDER BY 2
            INTO OWNER_NAME, OURS;
        END
        ELSE IF (OBJECT_TYPE = 2) THEN
        BEGIN
          -- a trigger is its table's owner's
          OBJECT_TEXT = 'TRIGGER ' || SHOWN(OBJECT_NAME);
          SELECT FIRST 1 TRIM(TRAILING FROM R.RDB$OWNER_NAME), COALESCE(T.RDB$SYSTEM_FLAG, 0) = 1
            FROM RDB$TRIGGERS T LEFT JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = T.RDB$RELATION_NAME
            WHERE T.RDB$TRIGGER_NAME = :OBJECT_NAME
            ORDER BY 2
            INTO OWNER_NAME, OURS;
        END
        IF (OBJECT_TEXT IS NOT NULL AND OURS IS NOT TRUE
            AND (OWNER_NAME IS NULL OR TRUSTED_USER(OWNER_NAME) IS NOT TRUE)
            AND POSITION('|' || OBJECT_TEXT || '|' IN LISTED) = 0) THEN
        BEGIN
          FOREIGN_OBJECTS = FOREIGN_OBJECTS + 1;
          LISTED = LISTED || OBJECT_TEXT || '|';
          -- (SHOWN of no owner is '(none)')
          TAVUDR_MOVE_CHECK_SQL = 'index ' || SHOWN(INDEX_NAME) || ' runs ' || OBJECT_TEXT || ' of '
            || SHOWN(OWNER_NAME);
          SUSPEND;
        END
      END
      IF (PATHS > 10000) THEN
      BEGIN
        FOREIGN_OBJECTS = FOREIGN_OBJECTS + 1;
        TAVUDR_MOVE_CHECK_SQL = 'index ' || SHOWN(INDEX_NAME) || ' reaches code through more than '
          || '10,000 paths of dependencies: not followed to their end';
        SUSPEND;
      END
      -- The move computes the keys from the index's text, compiled again
      -- (below): there a function declared after the index was made takes
      -- the place of the built-in of its name (LEFT, ROUND, MOD, ...:
      -- test/builtin-forms.txt), which the dependencies do not show.  So a
      -- function of another owner counts wherever the text of the
      -- expression or the condition names it.
      SELECT RDB$EXPRESSION_SOURCE FROM RDB$INDICES WHERE RDB$INDEX_NAME = :INDEX_NAME
        INTO INDEX_TEXT;
      CONDITION_TEXT = NULL;
      IF (HAS_CONDITIONS) THEN
        EXECUTE STATEMENT ('SELECT RDB$CONDITION_SOURCE FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?')
          (INDEX_NAME) INTO CONDITION_TEXT;
      FOR SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME), TRIM(TRAILING FROM RDB$OWNER_NAME)
          FROM RDB$FUNCTIONS
          WHERE RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0
            AND (RDB$ENGINE_NAME IS DISTINCT FROM 'UDR' OR RDB$ENTRYPOINT NOT STARTING WITH 'tavUDR!')
            AND (:INDEX_TEXT CONTAINING TRIM(TRAILING FROM RDB$FUNCTION_NAME)
                 OR :CONDITION_TEXT CONTAINING TRIM(TRAILING FROM RDB$FUNCTION_NAME))
          ORDER BY 1
          INTO OBJECT_NAME, OWNER_NAME
      DO
      BEGIN
        OBJECT_TEXT = 'FUNCTION ' || SHOWN(OBJECT_NAME);
        IF (TRUSTED_USER(OWNER_NAME) IS NOT TRUE
            AND (NAMES_IT(INDEX_TEXT, OBJECT_NAME) OR NAMES_IT(CONDITION_TEXT, OBJECT_NAME))
            AND POSITION('|' || OBJECT_TEXT || '|' IN LISTED) = 0) THEN
        BEGIN
          FOREIGN_OBJECTS = FOREIGN_OBJECTS + 1;
          LISTED = LISTED || OBJECT_TEXT || '|';
          TAVUDR_MOVE_CHECK_SQL = 'index ' || SHOWN(INDEX_NAME) || ' runs ' || OBJECT_TEXT || ' of '
            || SHOWN(OWNER_NAME) || ' (its text names it)';
          SUSPEND;
        END
      END
    END
    IF (FOREIGN_OBJECTS > 0) THEN
    BEGIN
      TAVUDR_MOVE_CHECK_SQL = 'The move computes the keys of these indexes and rebuilds them with your '
        || 'rights, and so would run that code as you. Either the index''s owner makes it '
        || 'inactive before the move (ALTER INDEX name INACTIVE) and active again after it, or '
        || 'you review the code and take it over (recreate it as your own), then run the move '
        || 'again.';
      SUSPEND;
      REASON = COALESCE(REASON, 'an index runs code of another user');
    END
  END
  IF (LEGACY > 0 AND COLLECTOR IS NOT NULL) THEN
  BEGIN
    N = 0;
    FOR SELECT NAME FROM KEPT_INDEXES
      UNION
      -- The inactive expression and partial indexes: ALTER INDEX ... ACTIVE
      -- builds each with whatever its expression or condition calls then.
      SELECT TRIM(TRAILING FROM I.RDB$INDEX_NAME) FROM RDB$INDICES I
      WHERE I.RDB$INDEX_INACTIVE = 1 AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0
        AND (I.RDB$EXPRESSION_BLR IS NOT NULL
             OR EXISTS (SELECT 1 FROM RDB$DEPENDENCIES C
                        WHERE C.RDB$DEPENDENT_NAME = I.RDB$INDEX_NAME AND C.RDB$DEPENDENT_TYPE = 37))
      INTO NAME
    DO
    BEGIN
      N = N + 1;
      TAVUDR_MOVE_CHECK_SQL = 'expression index that may call a routine: ' || SHOWN(NAME);
      SUSPEND;
    END
    IF (N > 0) THEN
    BEGIN
      TAVUDR_MOVE_CHECK_SQL = 'The garbage collector of this database can run in the background ('
        || COLLECTOR || '):';
      SUSPEND;
      TAVUDR_MOVE_CHECK_SQL = 'the server crashes when it collects rows under an index that calls a '
        || 'UDR routine (Firebird issue 6843).';
      SUSPEND;
      TAVUDR_MOVE_CHECK_SQL = 'Give the database an entry in the server''s databases.conf, on lines '
        || 'of their own:';
      SUSPEND;
      TAVUDR_MOVE_CHECK_SQL = '  mydb = /path/db.fdb   then   {   then   GCPolicy = cooperative   then   }';
      SUSPEND;
      TAVUDR_MOVE_CHECK_SQL = 'then reopen the database (gfix -shut single -force 0 closes it) and run '
        || 'the move again.';
      SUSPEND;
      REASON = COALESCE(REASON, 'the garbage collector can run in the background');
    END
  END
  IF (REASON IS NOT NULL) THEN
    REFUSED = CAST('tavUDR-move.sql would refuse: ' || REASON AS DATE);

  -- For the blocks below, in this connection: what is moved, what is new.
  FOR SELECT L.N FROM (
        SELECT CAST('TAV_POWER' AS VARCHAR(63)) AS N, CAST('Power' AS VARCHAR(63)) AS E FROM RDB$DATABASE
        UNION ALL SELECT 'TAV_POWER_N18_4', 'Power' FROM RDB$DATABASE
        UNION ALL SELECT 'FDOM', 'FDOM' FROM RDB$DATABASE
        UNION ALL SELECT 'LIMPA', 'Limpa' FROM RDB$DATABASE
        UNION ALL SELECT 'LIMPA_100', 'Limpa' FROM RDB$DATABASE
        UNION ALL SELECT 'STRBLOB', 'StrBlob' FROM RDB$DATABASE
        UNION ALL SELECT 'TAV_VERSION', 'Version' FROM RDB$DATABASE
      ) L
      WHERE NOT EXISTS (SELECT 1 FROM RDB$FUNCTIONS
                        WHERE RDB$FUNCTION_NAME = L.N AND RDB$PACKAGE_NAME IS NULL)
      INTO NAME
  DO
    ADDED = ADDED || TRIM(TRAILING FROM NAME) || ',';
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql MOVED', MOVED);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql ADDED', ADDED);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql VERSION', VERSION);
END^
SET TERM ;^

-- == 4. The routines, in place of the legacy declarations
/*
 * The routines, in place of the legacy declarations (the same statements
 * as tavUDR.sql's).  Nothing is committed before the end of the script.
 */
-- (The types of these declarations are also listed in DECLARED_TYPE of
-- tavUDR.sql.in, which takes only a routine of those types for its own:
-- change both.)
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

-- == 5. The index guard
/*
 * The index guard: no expression index, and on Firebird 5 and later no
 * partial index, that may reach a UDR routine is committed while this
 * database's garbage collector runs in the background, where the server
 * would crash when it collects old versions of that table's rows
 * (Firebird's issue 6843), whoever makes it and in whatever order.
 *
 * An index may reach a routine where its expression's or condition's BLR
 * names a function other than a legacy one, a procedure, a package, a
 * view, a computed column or a domain (code and definitions that an ALTER
 * could make reach one).  What an index names can change under it: a legacy
 * function altered into a routine, a column dropped and added again
 * COMPUTED BY, in the same transaction as the index or a later one (the
 * dependencies that would refuse that are written only at the COMMIT).  So
 * TAV_INDEX_GUARD_SCAN looks at every active index with an expression or a
 * condition, not at the statement: it reads each BLR byte by byte, looks up
 * every name it could hold in the catalogue, and refuses an index that may
 * reach a routine unless it is one it accepted before (TAV_INDEX_GUARD_KNOWN:
 * the same table, name and BLR) or the collector does not run in the
 * background.  It runs
 *   - after every statement that creates or alters an index, a function, a
 *     table, a view, a domain, a procedure or a package
 *     (TAV_INDEX_GUARD), which fails with the cause and the fix;
 *   - at the COMMIT of each transaction that ran such a statement
 *     (TAV_INDEX_GUARD_COMMIT; on Firebird 6 a new index's row is visible
 *     only then), which fails the same way, at every COMMIT, until the
 *     index is gone.  Which transactions those are, TAV_INDEX_GUARD_DDL
 *     holds; a COMMIT of any other costs one lookup there.
 * Its state is in those two tables, which only their owner and the guard
 * may write.  From Firebird 4 on the triggers run with the rights of their
 * owner (SQL SECURITY DEFINER), who can tell how the collector runs; on
 * Firebird 3 an ordinary user cannot, and a new index of theirs that may
 * reach a routine is refused.  It calls built-in functions only in forms no
 * declaration can take the place of.  The exception TAV_INDEX_GUARD carries
 * the refusal (USAGE for PUBLIC: it is raised in whoever's statement).
 * gbak's restore does not fire the triggers.  The drop script removes all
 * of it.
 */
-- Its names, where they are taken, must be the guard's own: an object of
-- another user under one of them would be the guard's state, or its code
-- run for every user.
SET BAIL ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_MOVE_CHECK_SQL VARCHAR(300) CHARACTER SET UTF8) AS
  DECLARE WHAT VARCHAR(20);
  DECLARE NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE OWNER_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE N INTEGER = 0;
  DECLARE REFUSED DATE;
  -- Whose code this script may run with its runner's rights: SYSDBA's, the
  -- database owner's, and that of the users granted RDB$ADMIN in it.  Code
  -- of anyone else runs, when this script runs it, with the rights of the
  -- DBA who runs the script (PSQL runs as its caller on Firebird 3.0), and
  -- so could grant its owner anything.
  DECLARE FUNCTION TRUSTED_USER (WHO VARCHAR(63) CHARACTER SET UTF8) RETURNS BOOLEAN AS
  BEGIN
    RETURN WHO = 'SYSDBA'
      OR WHO = (SELECT TRIM(TRAILING FROM MON$OWNER) FROM MON$DATABASE)
      OR EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES
                 WHERE RDB$RELATION_NAME = 'RDB$ADMIN' AND RDB$PRIVILEGE = 'M'
                   AND RDB$USER = :WHO AND RDB$USER_TYPE = 8);
  END
BEGIN
  FOR SELECT 'table', TRIM(TRAILING FROM RDB$RELATION_NAME), TRIM(TRAILING FROM RDB$OWNER_NAME)
      FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('TAV_INDEX_GUARD_DDL', 'TAV_INDEX_GUARD_KNOWN')
      UNION ALL
      SELECT 'procedure', TRIM(TRAILING FROM RDB$PROCEDURE_NAME), TRIM(TRAILING FROM RDB$OWNER_NAME)
      FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'TAV_INDEX_GUARD_SCAN' AND RDB$PACKAGE_NAME IS NULL
      UNION ALL
      SELECT 'exception', TRIM(TRAILING FROM RDB$EXCEPTION_NAME), TRIM(TRAILING FROM RDB$OWNER_NAME)
      FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'TAV_INDEX_GUARD'
      UNION ALL
      -- the keys of its tables: an index of those names on another table
      SELECT 'index', TRIM(TRAILING FROM I.RDB$INDEX_NAME), TRIM(TRAILING FROM R.RDB$OWNER_NAME)
      FROM RDB$INDICES I JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME
      WHERE I.RDB$INDEX_NAME IN ('TAV_INDEX_GUARD_DDL_KEY', 'TAV_INDEX_GUARD_KNOWN_KEY')
        AND I.RDB$RELATION_NAME NOT IN ('TAV_INDEX_GUARD_DDL', 'TAV_INDEX_GUARD_KNOWN')
      INTO WHAT, NAME, OWNER_NAME
  DO
    IF (WHAT = 'index' OR TRUSTED_USER(OWNER_NAME) IS NOT TRUE) THEN
    BEGIN
      N = N + 1;
      TAVUDR_MOVE_CHECK_SQL = 'the ' || WHAT || ' ' || NAME || ' is ' || OWNER_NAME || '''s, not the index guard''s: '
        || 'drop it (or have its owner drop it) first';
      SUSPEND;
    END
  IF (N > 0) THEN
    REFUSED = CAST('stopped, having changed nothing: a name of the index guard is taken' AS DATE);
END^
SET TERM ;^
CREATE OR ALTER EXCEPTION TAV_INDEX_GUARD 'tavUDR index guard: index refused';
GRANT USAGE ON EXCEPTION TAV_INDEX_GUARD TO PUBLIC;
SET TERM ^;
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TAV_INDEX_GUARD_DDL')) THEN
    -- (the key: a lookup of its own transaction's row then reads no other
    -- transaction's, which a READ COMMITTED NO RECORD_VERSION transaction
    -- could not read without a conflict)
    EXECUTE STATEMENT 'CREATE TABLE TAV_INDEX_GUARD_DDL (TX BIGINT NOT NULL, '
      || 'CONSTRAINT TAV_INDEX_GUARD_DDL_KEY PRIMARY KEY (TX))';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TAV_INDEX_GUARD_KNOWN')) THEN
    EXECUTE STATEMENT 'CREATE TABLE TAV_INDEX_GUARD_KNOWN (SCHEMA_NAME VARCHAR(63) CHARACTER SET UTF8 '
      || 'DEFAULT '''' NOT NULL, RELATION_NAME VARCHAR(63) CHARACTER SET UTF8 NOT NULL, '
      || 'INDEX_NAME VARCHAR(63) CHARACTER SET UTF8 NOT NULL, BLR VARCHAR(32000) CHARACTER SET OCTETS, '
      || 'CONSTRAINT TAV_INDEX_GUARD_KNOWN_KEY PRIMARY KEY (SCHEMA_NAME, RELATION_NAME, INDEX_NAME))';
END^
SET TERM ;^
COMMENT ON TABLE TAV_INDEX_GUARD_DDL IS 'tavUDR index guard: transactions whose COMMIT it checks';
COMMENT ON TABLE TAV_INDEX_GUARD_KNOWN IS 'tavUDR index guard: the indexes that may reach a routine it accepted';
SET TERM ^;
CREATE OR ALTER PROCEDURE TAV_INDEX_GUARD_SCAN (ACCEPT_ALL BOOLEAN)
  RETURNS (WHY VARCHAR(3000) CHARACTER SET UTF8)
AS
  -- tavUDR index guard
  DECLARE V VARCHAR(60);
  DECLARE MAJOR INTEGER;
  DECLARE Q VARCHAR(1000);
  DECLARE IX_SCHEMA VARCHAR(63) CHARACTER SET UTF8;
  DECLARE IX_TABLE VARCHAR(63) CHARACTER SET UTF8;
  DECLARE IX_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE EB BLOB SUB_TYPE BINARY;
  DECLARE CB BLOB SUB_TYPE BINARY;
  DECLARE B VARCHAR(32000) CHARACTER SET OCTETS;
  DECLARE R VARCHAR(1200) CHARACTER SET UTF8;
  DECLARE WHAT VARCHAR(20);
  DECLARE TP VARCHAR(252) CHARACTER SET UTF8;
  DECLARE T VARCHAR(252) CHARACTER SET UTF8;
  DECLARE GC VARCHAR(300) CHARACTER SET UTF8;
  DECLARE GC_ASKED BOOLEAN = FALSE;
  DECLARE MORE INTEGER = 0;
  DECLARE KEPT BOOLEAN;

  -- What in the BLR B may reach a routine: its kind (WHAT), and its name
  -- (T; TP, the package of a packaged routine); NULL where B names nothing
  -- but columns that are not computed, legacy functions, built-ins,
  -- collations and character sets.  Every byte that could begin a name's verb is read as
  -- one: the verb, the name's length in one byte, the name (a function
  -- blr_function (100), a procedure blr_procedure (124) or blr_procedure2
  -- (133), Firebird 6's blr_invoke_function (224) ... 3 name 255; in a
  -- package blr_function2 (194), blr_procedure3 (192), blr_procedure4 (198),
  -- ... 2 package 3 name; a view blr_relation (74) or blr_relation2 (146);
  -- a computed column blr_field (23), the stream, the name; a domain
  -- blr_domain_name (18) or blr_domain_name2 (19) with blr_domain_full (1)),
  -- and the name looked up.  A byte that is no verb at all only costs a
  -- lookup.  Firebird 6 names objects of another schema with blr_relation3
  -- (148) and blr_domain_name3 (32): where either appears, a name at any
  -- byte counts as a view's or a domain's.
  DECLARE PROCEDURE REACH (B VARCHAR(32000) CHARACTER SET OCTETS)
    RETURNS (WHAT VARCHAR(20), TP VARCHAR(252) CHARACTER SET UTF8, T VARCHAR(252) CHARACTER SET UTF8)
  AS
    DECLARE BYTES VARCHAR(256) CHARACTER SET OCTETS
      = x'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F808182838485868788898A8B8C8D8E8F909192939495969798999A9B9C9D9E9FA0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBFC0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDFE0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF';
    DECLARE L INTEGER;
    DECLARE P INTEGER = 1;
    DECLARE C INTEGER;
    DECLARE K INTEGER;
    DECLARE NP INTEGER;
    DECLARE LN INTEGER;
    DECLARE LP INTEGER;
    DECLARE N VARCHAR(255) CHARACTER SET OCTETS;
    DECLARE PK VARCHAR(255) CHARACTER SET OCTETS;
    DECLARE LOOSE_REL BOOLEAN;
    DECLARE LOOSE_DOM BOOLEAN;
    DECLARE BYTEWISE BOOLEAN;
    -- the longest name in bytes: 31 on Firebird 3, 63 characters of up to
    -- 4 bytes from 4 on
    DECLARE MAX_NAME INTEGER;
  BEGIN
    WHAT = NULL;
    T = NULL;
    TP = NULL;
    IF (B IS NULL) THEN
    BEGIN
      SUSPEND;
      EXIT;
    END
    MAX_NAME = IIF(RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') STARTING WITH '3.', 31, 252);
    L = OCTET_LENGTH(B);
    LOOSE_REL = POSITION(x'94' IN B) > 0;
    LOOSE_DOM = POSITION(x'2001' IN B) > 0;
    WHILE (P <= L) DO
    BEGIN
      C = POSITION(SUBSTRING(B FROM P FOR 1) IN BYTES) - 1;
      -- K: 1 routine, 2 packaged routine, 3 view, 4 computed column,
      -- 5 domain; NP: where the name's length is
      K = 0;
      IF (C IN (100, 124, 133, 3)) THEN
      BEGIN K = 1; NP = P + 1; END
      ELSE IF (C IN (194, 192, 198, 2)) THEN
      BEGIN K = 2; NP = P + 1; END
      ELSE IF (C IN (74, 146)) THEN
      BEGIN K = 3; NP = P + 1; END
      ELSE IF (C = 23) THEN
      BEGIN K = 4; NP = P + 2; END
      ELSE IF (C IN (18, 19) AND SUBSTRING(B FROM P + 1 FOR 1) = x'01') THEN
      BEGIN K = 5; NP = P + 2; END
      WHILE (K > 0 OR LOOSE_REL OR LOOSE_DOM) DO
      BEGIN
        IF (K = 0) THEN
          NP = P;  -- a name at any byte (Firebird 6, another schema)
        PK = NULL;
        IF (K = 2) THEN
        BEGIN
          LP = POSITION(SUBSTRING(B FROM NP FOR 1) IN BYTES) - 1;
          PK = SUBSTRING(B FROM NP + 1 FOR LP);
          NP = NP + 1 + LP;
          IF (C = 2) THEN
            IF (SUBSTRING(B FROM NP FOR 1) = x'03') THEN
              NP = NP + 1;
            ELSE
              NP = L + 1;
        END
        LN = POSITION(SUBSTRING(B FROM NP FOR 1) IN BYTES) - 1;
        N = NULL;
        IF (LN > 0 AND LN <= MAX_NAME AND NP + LN <= L) THEN
          N = SUBSTRING(B FROM NP + 1 FOR LN);
        -- blr_invoke_function's name is followed by 255
        IF (C IN (3, 2) AND K IN (1, 2) AND SUBSTRING(B FROM NP + 1 + LN FOR 1) IS DISTINCT FROM x'FF') THEN
          N = NULL;
        IF (N IS NOT NULL) THEN
        BEGIN
          WHAT = NULL;
          TP = NULL;
          -- The name in the catalogue's character set.  Bytes that are no
          -- UTF8 are no name from Firebird 4 on; on Firebird 3 (UNICODE_FSS
          -- names of at most 31 bytes) they are compared as bytes.
          T = NULL;
          BEGIN
            T = CAST(N AS VARCHAR(252) CHARACTER SET UTF8);
            WHEN ANY DO T = NULL;
          END
          BYTEWISE = T IS NULL AND MAX_NAME <= 31;
          IF (K = 1) THEN
          BEGIN
            IF (EXISTS (SELECT 1 FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = :T
                          AND RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$LEGACY_FLAG, 0) = 0)
                OR (BYTEWISE AND EXISTS (SELECT 1 FROM RDB$FUNCTIONS
                    WHERE CAST(TRIM(TRAILING FROM RDB$FUNCTION_NAME) AS VARCHAR(255) CHARACTER SET OCTETS) = :N
                      AND RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$LEGACY_FLAG, 0) = 0))) THEN
              WHAT = 'function ';
            ELSE IF (EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :T
                               AND RDB$PACKAGE_NAME IS NULL)
                     OR (BYTEWISE AND EXISTS (SELECT 1 FROM RDB$PROCEDURES
                         WHERE CAST(TRIM(TRAILING FROM RDB$PROCEDURE_NAME) AS VARCHAR(255) CHARACTER SET OCTETS) = :N
                           AND RDB$PACKAGE_NAME IS NULL))) THEN
              WHAT = 'procedure ';
          END
          ELSE IF (K = 2) THEN
          BEGIN
            -- any routine of a package is PSQL or external
            TP = NULL;
            BEGIN
              TP = CAST(PK AS VARCHAR(252) CHARACTER SET UTF8);
              WHEN ANY DO TP = NULL;
            END
            BYTEWISE = (T IS NULL OR TP IS NULL) AND MAX_NAME <= 31;
            IF (EXISTS (SELECT 1 FROM RDB$FUNCTIONS WHERE RDB$PACKAGE_NAME = :TP AND RDB$FUNCTION_NAME = :T)
                OR EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PACKAGE_NAME = :TP AND RDB$PROCEDURE_NAME = :T)
                OR (BYTEWISE AND EXISTS (SELECT 1 FROM RDB$FUNCTIONS
                        WHERE CAST(TRIM(TRAILING FROM RDB$PACKAGE_NAME) AS VARCHAR(255) CHARACTER SET OCTETS) = :PK
                          AND CAST(TRIM(TRAILING FROM RDB$FUNCTION_NAME) AS VARCHAR(255) CHARACTER SET OCTETS) = :N))
                OR (BYTEWISE AND EXISTS (SELECT 1 FROM RDB$PROCEDURES
                        WHERE CAST(TRIM(TRAILING FROM RDB$PACKAGE_NAME) AS VARCHAR(255) CHARACTER SET OCTETS) = :PK
                          AND CAST(TRIM(TRAILING FROM RDB$PROCEDURE_NAME) AS VARCHAR(255) CHARACTER SET OCTETS) = :N))) THEN
            BEGIN
              WHAT = 'package routine ';
            END
          END
          ELSE IF (K = 4) THEN
          BEGIN
            -- Computed columns of any table (a subquery may read
            -- another's): any of them, for ALTER TABLE may give a harmless
            -- one a routine later.
            IF (EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS RF
                        JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
                        WHERE RF.RDB$FIELD_NAME = :T AND F.RDB$COMPUTED_BLR IS NOT NULL)
                OR (BYTEWISE AND EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS RF
                        JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
                        WHERE CAST(TRIM(TRAILING FROM RF.RDB$FIELD_NAME) AS VARCHAR(255) CHARACTER SET OCTETS) = :N
                          AND F.RDB$COMPUTED_BLR IS NOT NULL))) THEN
              WHAT = 'computed column ';
          END
          IF (WHAT IS NULL AND (K = 3 OR (K = 0 AND LOOSE_REL))) THEN
          BEGIN
            IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T AND RDB$VIEW_BLR IS NOT NULL)
                OR (BYTEWISE AND EXISTS (SELECT 1 FROM RDB$RELATIONS
                    WHERE CAST(TRIM(TRAILING FROM RDB$RELATION_NAME) AS VARCHAR(255) CHARACTER SET OCTETS) = :N
                      AND RDB$VIEW_BLR IS NOT NULL))) THEN
              WHAT = 'view ';
          END
          IF (WHAT IS NULL AND (K = 5 OR (K = 0 AND LOOSE_DOM))) THEN
          BEGIN
            -- Casts to a domain (its CHECK may reach one)
            IF (EXISTS (SELECT 1 FROM RDB$FIELDS WHERE RDB$FIELD_NAME = :T
                          AND RDB$COMPUTED_BLR IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0)
                OR (BYTEWISE AND EXISTS (SELECT 1 FROM RDB$FIELDS
                    WHERE CAST(TRIM(TRAILING FROM RDB$FIELD_NAME) AS VARCHAR(255) CHARACTER SET OCTETS) = :N
                      AND RDB$COMPUTED_BLR IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0))) THEN
              WHAT = 'domain ';
          END
          IF (WHAT IS NOT NULL) THEN
          BEGIN
            SUSPEND;
            EXIT;
          END
        END
        -- after the verb's own reading, the reading of a name at any byte
        IF (K > 0) THEN
          K = 0;
        ELSE
          LEAVE;
      END
      P = P + 1;
    END
    T = NULL;
    TP = NULL;
    SUSPEND;
  END

  -- A name as SQL quotes it: bare where it reads as a plain identifier,
  -- else in double quotes (its own doubled), control characters as '?'.
  DECLARE FUNCTION QUOTED (N VARCHAR(252) CHARACTER SET UTF8) RETURNS VARCHAR(600) CHARACTER SET UTF8
  AS
    DECLARE I INTEGER = 1;
    DECLARE Z VARCHAR(600) CHARACTER SET UTF8 = '';
  BEGIN
    IF (N IS NULL OR N SIMILAR TO '[A-Z][A-Z0-9\_$]*' ESCAPE '\') THEN
      RETURN N;
    WHILE (I <= CHAR_LENGTH(N)) DO
    BEGIN
      Z = Z || IIF(SUBSTRING(N FROM I FOR 1) = '"', '""', IIF(SUBSTRING(N FROM I FOR 1) < ' ', '?',
                                                           SUBSTRING(N FROM I FOR 1)));
      I = I + 1;
    END
    RETURN '"' || Z || '"';
  END

  -- Why this database's collector may run in the background (NULL: it does
  -- not).  MON$ATTACHMENTS and RDB$CONFIG show it only to the owner and the
  -- administrators, and on Firebird 4 and later to the guard.
  DECLARE FUNCTION COLLECTOR RETURNS VARCHAR(300) CHARACTER SET UTF8
  AS
    DECLARE G INTEGER;
    DECLARE P VARCHAR(100);
  BEGIN
    EXECUTE STATEMENT 'SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 1 '
      || 'AND MON$USER = ''Garbage Collector''' INTO G;
    IF (G > 0) THEN
      RETURN 'its garbage collector runs in the background';
    IF (CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN'
        OR EXISTS (SELECT 1 FROM MON$DATABASE WHERE TRIM(TRAILING FROM MON$OWNER) = CURRENT_USER)) THEN
      RETURN NULL;
    IF (RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') NOT STARTING WITH '3.') THEN
    BEGIN
      P = NULL;
      BEGIN
        EXECUTE STATEMENT 'SELECT FIRST 1 LOWER(TRIM(RDB$CONFIG_VALUE)) FROM RDB$CONFIG '
          || 'WHERE RDB$CONFIG_NAME = ''GCPolicy''' INTO P;
        WHEN ANY DO P = NULL;
      END
      IF (P = 'cooperative') THEN
        RETURN NULL;
      IF (P IS NOT NULL) THEN
        RETURN 'its GCPolicy is ' || P;
    END
    RETURN CURRENT_USER || ' cannot see how its garbage collector runs (ask its owner to make the '
      || 'index)';
  END
BEGIN
  WHY = NULL;
  KEPT = EXISTS (SELECT 1 FROM RDB$RELATIONS
                 WHERE RDB$RELATION_NAME = 'TAV_INDEX_GUARD_KNOWN' AND RDB$RELATION_ID IS NOT NULL);
  V = RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION');
  MAJOR = CAST(SUBSTRING(V FROM 1 FOR POSITION('.' IN V) - 1) AS INTEGER);
  -- RDB$CONDITION_BLR from Firebird 5 on, RDB$SCHEMA_NAME from 6 on.
  Q = 'SELECT ' || IIF(MAJOR >= 6, 'RDB$SCHEMA_NAME', 'NULL') || ', RDB$RELATION_NAME, RDB$INDEX_NAME, '
    || 'RDB$EXPRESSION_BLR, ' || IIF(MAJOR >= 5, 'RDB$CONDITION_BLR', 'NULL') || ' FROM RDB$INDICES '
    || 'WHERE COALESCE(RDB$INDEX_INACTIVE, 0) = 0 AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 '
    || 'AND (RDB$EXPRESSION_BLR IS NOT NULL' || IIF(MAJOR >= 5, ' OR RDB$CONDITION_BLR IS NOT NULL', '') || ')';
  FOR EXECUTE STATEMENT Q INTO IX_SCHEMA, IX_TABLE, IX_NAME, EB, CB DO
  BEGIN
    IX_SCHEMA = NULLIF(TRIM(TRAILING FROM IX_SCHEMA), '');
    IX_TABLE = TRIM(TRAILING FROM IX_TABLE);
    IX_NAME = TRIM(TRAILING FROM IX_NAME);
    -- The expression's and the condition's BLR in one string (a match
    -- across the seam can only refuse more).
    B = NULL;
    R = NULL;
    IF (COALESCE(OCTET_LENGTH(EB), 0) + COALESCE(OCTET_LENGTH(CB), 0) > 31000) THEN
      R = 'an expression too long to look into';
    ELSE
    BEGIN
      B = COALESCE(CAST(EB AS VARCHAR(31000) CHARACTER SET OCTETS), x'') || x'00'
          || COALESCE(CAST(CB AS VARCHAR(31000) CHARACTER SET OCTETS), x'');
      EXECUTE PROCEDURE REACH (B) RETURNING_VALUES :WHAT, :TP, :T;
      R = WHAT || COALESCE(QUOTED(TP) || '.', '') || COALESCE(QUOTED(T), '(a name that is not UTF8)');
    END
    IF (R IS NOT NULL AND KEPT) THEN
      IF (EXISTS (SELECT 1 FROM TAV_INDEX_GUARD_KNOWN
                  WHERE SCHEMA_NAME = COALESCE(:IX_SCHEMA, '') AND RELATION_NAME = :IX_TABLE
                    AND INDEX_NAME = :IX_NAME AND BLR IS NOT DISTINCT FROM :B)) THEN
        R = NULL;
    -- one it accepted before is left alone
    IF (R IS NOT NULL) THEN
    BEGIN
      IF (NOT GC_ASKED) THEN
      BEGIN
        GC = COLLECTOR();
        GC_ASKED = TRUE;
      END
      IF (GC IS NULL OR ACCEPT_ALL) THEN
      BEGIN
        IF (KEPT) THEN  -- (not in the transaction that installs the guard)
          UPDATE OR INSERT INTO TAV_INDEX_GUARD_KNOWN (SCHEMA_NAME, RELATION_NAME, INDEX_NAME, BLR)
          VALUES (COALESCE(:IX_SCHEMA, ''), :IX_TABLE, :IX_NAME, :B)
          MATCHING (SCHEMA_NAME, RELATION_NAME, INDEX_NAME);
      END
      ELSE IF (WHY IS NULL) THEN
        WHY = 'tavUDR index guard: index ' || COALESCE(QUOTED(IX_SCHEMA) || '.', '') || QUOTED(IX_NAME)
          || ' may call a routine (' || R || '), and in this database ' || GC
          || ': the server crashes when its garbage collector, running in the background, meets a UDR '
          || 'routine in an index (Firebird issue 6843). Give the database GCPolicy = cooperative in '
          || 'databases.conf and reopen it, then make the index (README.md, "The garbage collector")';
      ELSE
        MORE = MORE + 1;
    END
  END
  IF (MORE > 0) THEN
    WHY = WHY || '; and ' || MORE || ' more index(es) like it';
  -- What it accepted of indexes that are gone, when it looks at them all
  -- anew (every other run reads the table by its key only: a scan would
  -- meet the rows other transactions are writing)
  IF (ACCEPT_ALL AND KEPT) THEN
    DELETE FROM TAV_INDEX_GUARD_KNOWN K
    WHERE NOT EXISTS (SELECT 1 FROM RDB$INDICES I
                      WHERE I.RDB$INDEX_NAME = K.INDEX_NAME AND I.RDB$RELATION_NAME = K.RELATION_NAME);
  SUSPEND;
END^
SET TERM ;^
COMMENT ON PROCEDURE TAV_INDEX_GUARD_SCAN IS 'tavUDR index guard: looks at every index that may reach a routine';
SET TERM ^;
CREATE OR ALTER TRIGGER TAV_INDEX_GUARD ACTIVE
  AFTER CREATE INDEX OR ALTER INDEX OR CREATE FUNCTION OR ALTER FUNCTION OR CREATE TABLE
    OR ALTER TABLE OR CREATE VIEW OR ALTER VIEW OR CREATE DOMAIN OR ALTER DOMAIN
    OR CREATE PROCEDURE OR ALTER PROCEDURE OR CREATE PACKAGE OR ALTER PACKAGE
    OR CREATE PACKAGE BODY
  POSITION 32000
AS
  -- tavUDR index guard
  DECLARE WHY VARCHAR(3000) CHARACTER SET UTF8;
BEGIN
  -- (its tables are usable once committed: not in the transaction that
  -- installs it, where the DBA's own statements are checked as they run)
  IF (EXISTS (SELECT 1 FROM RDB$RELATIONS
              WHERE RDB$RELATION_NAME = 'TAV_INDEX_GUARD_DDL' AND RDB$RELATION_ID IS NOT NULL)
      AND NOT EXISTS (SELECT 1 FROM TAV_INDEX_GUARD_DDL WHERE TX = CURRENT_TRANSACTION)) THEN
    INSERT INTO TAV_INDEX_GUARD_DDL (TX) VALUES (CURRENT_TRANSACTION);
  EXECUTE PROCEDURE TAV_INDEX_GUARD_SCAN (FALSE) RETURNING_VALUES :WHY;
  IF (WHY IS NOT NULL) THEN
    EXCEPTION TAV_INDEX_GUARD SUBSTRING(WHY FROM 1 FOR 1000);
END^
CREATE OR ALTER TRIGGER TAV_INDEX_GUARD_COMMIT ACTIVE ON TRANSACTION COMMIT POSITION 32000 AS
  -- tavUDR index guard
  DECLARE WHY VARCHAR(3000) CHARACTER SET UTF8;
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$RELATIONS
              WHERE RDB$RELATION_NAME = 'TAV_INDEX_GUARD_DDL' AND RDB$RELATION_ID IS NOT NULL)) THEN
  IF (EXISTS (SELECT 1 FROM TAV_INDEX_GUARD_DDL WHERE TX = CURRENT_TRANSACTION)) THEN
  BEGIN
    EXECUTE PROCEDURE TAV_INDEX_GUARD_SCAN (FALSE) RETURNING_VALUES :WHY;
    IF (WHY IS NOT NULL) THEN
      EXCEPTION TAV_INDEX_GUARD SUBSTRING(WHY FROM 1 FOR 1000);
    DELETE FROM TAV_INDEX_GUARD_DDL WHERE TX = CURRENT_TRANSACTION;
  END
END^
SET TERM ;^
-- The guard's rights: its tables for its triggers and its procedure, and
-- nobody else (PUBLIC gets nothing).  From Firebird 4 on, the triggers and
-- the procedure run with the rights of their owner.
GRANT SELECT, INSERT, DELETE ON TAV_INDEX_GUARD_DDL TO TRIGGER TAV_INDEX_GUARD;
GRANT SELECT, DELETE ON TAV_INDEX_GUARD_DDL TO TRIGGER TAV_INDEX_GUARD_COMMIT;
GRANT SELECT, INSERT, UPDATE, DELETE ON TAV_INDEX_GUARD_KNOWN TO PROCEDURE TAV_INDEX_GUARD_SCAN;
GRANT EXECUTE ON PROCEDURE TAV_INDEX_GUARD_SCAN TO TRIGGER TAV_INDEX_GUARD;
GRANT EXECUTE ON PROCEDURE TAV_INDEX_GUARD_SCAN TO TRIGGER TAV_INDEX_GUARD_COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE WHY VARCHAR(3000) CHARACTER SET UTF8;
BEGIN
  IF (RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') NOT STARTING WITH '3.') THEN
  BEGIN
    EXECUTE STATEMENT 'ALTER TRIGGER TAV_INDEX_GUARD SQL SECURITY DEFINER';
    EXECUTE STATEMENT 'ALTER TRIGGER TAV_INDEX_GUARD_COMMIT SQL SECURITY DEFINER';
  END
END^
SET TERM ;^
-- == 6. POWER, the version stamps, the grants of the new routines
/*
 * POWER, where it was the legacy function of tavUDF-power-builtin.sql, the
 * version in the comments, and EXECUTE on the routines that are new here.
 */
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE INFO VARCHAR(1000) CHARACTER SET UTF8;
  DECLARE WHO VARCHAR(63) CHARACTER SET UTF8;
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
  FOR SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME), CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 1000) AS VARCHAR(1000) CHARACTER SET UTF8)
      FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL AND RDB$ENGINE_NAME = 'UDR'
        AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!'
        AND (RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100', 'STRBLOB', 'TAV_VERSION')
             OR RDB$FUNCTION_NAME = 'POWER' AND :MOVED CONTAINING ',POWER,')
      INTO NAME, INFO
  DO
  BEGIN
    -- The version stamp: the routine NAME's comment as 'tavUDR VERSION: what
    -- it does', from INFO, its comment, without the stamp an earlier run
    -- put in front of it (the line of its COMMENT ON otherwise).
    IF (INFO STARTING WITH 'tavUDR ' AND POSITION(': ' IN INFO) > 0) THEN
      INFO = SUBSTRING(INFO FROM POSITION(': ' IN INFO) + 2);
    EXECUTE STATEMENT 'COMMENT ON FUNCTION ' || NAME || ' IS '''
      || REPLACE('tavUDR ' || VERSION || TRIM(TRAILING ': ' FROM ': ' || COALESCE(INFO, '')),
                 '''', '''''') || '''';
    -- A routine that is new here: EXECUTE for each user and role that holds
    -- it on every function moved (not the owners' own privileges).
    IF (POSITION(',' || NAME || ',' IN ADDED) > 0) THEN
      FOR SELECT DISTINCT TRIM(TRAILING FROM P.RDB$USER), P.RDB$USER_TYPE FROM RDB$USER_PRIVILEGES P
          WHERE P.RDB$PRIVILEGE = 'X' AND P.RDB$OBJECT_TYPE = 15 AND P.RDB$USER_TYPE IN (8, 13)
            AND P.RDB$GRANTOR IS DISTINCT FROM P.RDB$USER
            AND POSITION(',' || TRIM(TRAILING FROM P.RDB$RELATION_NAME) || ',' IN :MOVED) > 0
            AND NOT EXISTS (
              SELECT 1 FROM RDB$FUNCTIONS F
              WHERE F.RDB$PACKAGE_NAME IS NULL
                AND POSITION(',' || TRIM(TRAILING FROM F.RDB$FUNCTION_NAME) || ',' IN :MOVED) > 0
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

-- == 7. The indexes: their keys computed with the routines, then rebuilt
/*
 * The expression and partial indexes that may reach a routine, with the
 * routines' keys.  Each index's expression (or, for a partial index on
 * columns, its columns) and its condition are first computed over its table
 * in this transaction, where the names are already the routines: a key that
 * cannot be computed, a condition that cannot be, or keys that collide in a
 * UNIQUE index, would make the rebuild fail at the COMMIT, so the script
 * names the index and the row (by its primary key, else its RDB$DB_KEY) or
 * the key, and changes nothing.  Then each index is rebuilt with ALTER INDEX
 * ... ACTIVE, which takes effect at the COMMIT.  Inactive expression indexes
 * stay inactive; ALTER INDEX ... ACTIVE builds one with the routines.  The
 * texts of expressions and conditions are read as blobs, of any length, and
 * shown cut to 200 characters.
 */
SET TERM ^;
EXECUTE BLOCK RETURNS (INDEX_NAME VARCHAR(130) CHARACTER SET UTF8,
                       PROBLEM VARCHAR(600) CHARACTER SET UTF8) AS
  DECLARE NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE COLUMN_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE TABLE_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE E BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE CONDITION BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE HAS_EXPRESSION BOOLEAN;
  DECLARE HAS_CONDITIONS BOOLEAN;
  DECLARE KEYS BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE KEY_LIST BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE NOT_NULL BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE WHERE_TEXT BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE SHOWN_TEXT VARCHAR(210) CHARACTER SET UTF8;
  DECLARE IS_UNIQUE SMALLINT;
  DECLARE T VARCHAR(130) CHARACTER SET UTF8;
  DECLARE DBK CHAR(8) CHARACTER SET OCTETS;
  DECLARE N BIGINT;
  DECLARE VALUE_TEXT VARCHAR(64) CHARACTER SET UTF8;
  DECLARE KEY_TEXT VARCHAR(400) CHARACTER SET UTF8;
  DECLARE FAILED SMALLINT;
  DECLARE PROBLEMS INTEGER = 0;
  DECLARE DONE INTEGER;
  -- A name as a message shows it: as it is where it reads as a plain
  -- identifier, else in double quotes (its own doubled), with control
  -- characters as '?', so that " LIX" and LIX, or a name holding a line
  -- break, are never shown as another.
  DECLARE FUNCTION SHOWN (N VARCHAR(63) CHARACTER SET UTF8)
    RETURNS VARCHAR(130) CHARACTER SET UTF8
  AS
    DECLARE I INTEGER = 1;
    DECLARE S VARCHAR(130) CHARACTER SET UTF8 = '';
  BEGIN
    IF (N IS NULL) THEN
      RETURN '(none)';
    N = TRIM(TRAILING FROM N);  -- a name's pad in the catalogue
    IF (N SIMILAR TO '[A-Z][A-Z0-9\_$]*' ESCAPE '\') THEN
      RETURN N;
    WHILE (I <= CHAR_LENGTH(N)) DO
    BEGIN
      S = S || IIF(SUBSTRING(N FROM I FOR 1) < ' ', '?', SUBSTRING(N FROM I FOR 1));
      I = I + 1;
    END
    RETURN '"' || REPLACE(S, '"', '""') || '"';
  END
  -- NAME quoted for SQL text.
  DECLARE FUNCTION QUOTED (N VARCHAR(63) CHARACTER SET UTF8) RETURNS VARCHAR(130) CHARACTER SET UTF8
  AS
  BEGIN
    RETURN '"' || REPLACE(N, '"', '""') || '"';
  END
  -- A text as a message shows it: its first 200 characters, '...' after
  -- them where it is longer.
  DECLARE FUNCTION CUT (S BLOB SUB_TYPE TEXT CHARACTER SET UTF8) RETURNS VARCHAR(210) CHARACTER SET UTF8
  AS
  BEGIN
    IF (CHAR_LENGTH(S) > 200) THEN
      RETURN CAST(SUBSTRING(S FROM 1 FOR 200) AS VARCHAR(200) CHARACTER SET UTF8) || '...';
    RETURN CAST(S AS VARCHAR(200) CHARACTER SET UTF8);
  END
  -- The active expression and partial indexes that may reach a routine, as
  -- the move's first block found them (REACHING_INDEXES, once) and kept
  -- them in this connection: one name a context variable,
  -- 'tavUDR-move.sql INDEX 1' to 'tavUDR-move.sql INDEX n', n in
  -- 'tavUDR-move.sql INDEXES'.  The move changes no dependency, so they are
  -- the indexes it rebuilds.
  DECLARE PROCEDURE KEPT_INDEXES RETURNS (NAME VARCHAR(63) CHARACTER SET UTF8) AS
    DECLARE I INTEGER = 1;
    DECLARE N INTEGER;
  BEGIN
    N = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql INDEXES');
    WHILE (I <= N) DO
    BEGIN
      NAME = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql INDEX ' || I);
      SUSPEND;
      I = I + 1;
    END
  END
BEGIN
  -- Partial indexes (Firebird 5 and later) keep their condition's text in
  -- RDB$INDICES.RDB$CONDITION_SOURCE, a column older servers lack.
  HAS_CONDITIONS = EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                           WHERE RDB$RELATION_NAME = 'RDB$INDICES'
                             AND RDB$FIELD_NAME = 'RDB$CONDITION_SOURCE');
  FOR SELECT NAME FROM KEPT_INDEXES INTO NAME
  DO
  BEGIN
    INDEX_NAME = SHOWN(NAME);
    SELECT TRIM(TRAILING FROM RDB$RELATION_NAME), RDB$EXPRESSION_SOURCE,
           RDB$EXPRESSION_BLR IS NOT NULL, COALESCE(RDB$UNIQUE_FLAG, 0)
      FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NAME
      INTO TABLE_NAME, E, HAS_EXPRESSION, IS_UNIQUE;
    T = QUOTED(TABLE_NAME);
    CONDITION = NULL;
    IF (HAS_CONDITIONS) THEN
      EXECUTE STATEMENT ('SELECT RDB$CONDITION_SOURCE FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?')
        (NAME) INTO CONDITION;
    -- The condition's text, without its WHERE.
    IF (CONDITION IS NOT NULL) THEN
    BEGIN
      CONDITION = TRIM(LEADING FROM CONDITION);
      IF (UPPER(CAST(SUBSTRING(CONDITION FROM 1 FOR 6) AS VARCHAR(6) CHARACTER SET UTF8))
          SIMILAR TO 'WHERE[[:WHITESPACE:](]') THEN
        CONDITION = SUBSTRING(CONDITION FROM 6);
    END
    -- The keys: the expression, or the index's columns.
    KEYS = NULL;
    KEY_LIST = NULL;
    NOT_NULL = NULL;
    IF (HAS_EXPRESSION) THEN
    BEGIN
      KEYS = E || ' AS K';
      KEY_LIST = 'K';
      NOT_NULL = 'K IS NOT NULL';
    END
    ELSE
    BEGIN
      N = 0;
      FOR SELECT TRIM(TRAILING FROM RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS
          WHERE RDB$INDEX_NAME = :NAME ORDER BY RDB$FIELD_POSITION
          INTO COLUMN_NAME
      DO
      BEGIN
        N = N + 1;
        KEYS = COALESCE(KEYS || ', ', '') || QUOTED(COLUMN_NAME) || ' AS K' || N;
        KEY_LIST = COALESCE(KEY_LIST || ', ', '') || 'K' || N;
        NOT_NULL = COALESCE(NOT_NULL || ' AND ', '') || 'K' || N || ' IS NOT NULL';
      END
    END
    WHERE_TEXT = COALESCE(' WHERE (' || CONDITION || ')', '');
    SHOWN_TEXT = COALESCE(CUT(E) || COALESCE(' ' || CUT('WHERE ' || CONDITION), ''),
                          CUT('WHERE ' || CONDITION), '');
    FAILED = 0;
    -- Every key as the routines compute it, from the rows themselves (PLAN
    -- ... NATURAL: the index itself still holds the legacy keys, and the
    -- optimizer would read them for the same expression).  An index made
    -- before the server kept the expression's text has none: its rebuild is
    -- checked only at the COMMIT.
    IF ((HAS_EXPRESSION AND E IS NOT NULL OR NOT HAS_EXPRESSION AND CONDITION IS NOT NULL)
        AND KEYS IS NOT NULL) THEN
    BEGIN
      BEGIN
        EXECUTE STATEMENT 'SELECT COUNT(' || IIF(HAS_EXPRESSION, E, '*') || ') FROM ' || T
          || WHERE_TEXT || ' PLAN (' || T || ' NATURAL)'
          INTO N;
        WHEN ANY DO FAILED = 1;
      END
      IF (FAILED = 1) THEN
      BEGIN
        -- The first row whose key or condition fails.
        FOR EXECUTE STATEMENT 'SELECT RDB$DB_KEY FROM ' || T INTO DBK DO
        BEGIN
          BEGIN
            EXECUTE STATEMENT ('SELECT COUNT(' || IIF(HAS_EXPRESSION, E, '*') || ') FROM ' || T
                               || ' WHERE RDB$DB_KEY = ?'
                               || COALESCE(' AND (' || CONDITION || ')', ''))
              (DBK) INTO N;
            WHEN ANY DO FAILED = 2;
          END
          IF (FAILED = 2) THEN
            LEAVE;
        END
        -- That row named by its primary key where the table has one: each
        -- column's value, the first 60 characters of it.
        KEY_TEXT = NULL;
        IF (FAILED = 2) THEN
          FOR SELECT TRIM(TRAILING FROM S.RDB$FIELD_NAME)
              FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$INDEX_SEGMENTS S
                ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME
              WHERE C.RDB$RELATION_NAME = :TABLE_NAME AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'
              ORDER BY S.RDB$FIELD_POSITION
              INTO COLUMN_NAME
          DO
          BEGIN
            VALUE_TEXT = NULL;
            BEGIN
              EXECUTE STATEMENT ('SELECT CAST(SUBSTRING(' || QUOTED(COLUMN_NAME) || ' FROM 1 FOR 61) '
                                 || 'AS VARCHAR(61) CHARACTER SET UTF8) FROM ' || T
                                 || ' WHERE RDB$DB_KEY = ?')
                (DBK) INTO VALUE_TEXT;
              VALUE_TEXT = COALESCE(IIF(CHAR_LENGTH(VALUE_TEXT) > 60,
                                        SUBSTRING(VALUE_TEXT FROM 1 FOR 60) || '...', VALUE_TEXT),
                                    'NULL');
              WHEN ANY DO VALUE_TEXT = '(a value)';
            END
            IF (CHAR_LENGTH(COALESCE(KEY_TEXT, '')) < 200) THEN
              KEY_TEXT = COALESCE(KEY_TEXT || ', ', '') || SHOWN(COLUMN_NAME) || ' = ' || VALUE_TEXT;
            ELSE IF (KEY_TEXT NOT LIKE '%, ...') THEN
              KEY_TEXT = KEY_TEXT || ', ...';
          END
        PROBLEM = TRIM(IIF(HAS_EXPRESSION, 'its key', 'its condition')) || ' cannot be computed for '
          || COALESCE('the row ' || KEY_TEXT || ' of ', 'a row of ') || SHOWN(TABLE_NAME) || ': '
          || SHOWN_TEXT;
        PROBLEMS = PROBLEMS + 1;
        SUSPEND;
      END
      ELSE IF (IS_UNIQUE = 1) THEN
      BEGIN
        N = 0;
        KEY_TEXT = NULL;
        EXECUTE STATEMENT 'SELECT FIRST 1 COUNT(*) FROM (SELECT ' || KEYS || ' FROM ' || T
          || WHERE_TEXT || ' PLAN (' || T || ' NATURAL)) WHERE ' || NOT_NULL
          || ' GROUP BY ' || KEY_LIST || ' HAVING COUNT(*) > 1'
          INTO N;
        IF (N > 1 AND HAS_EXPRESSION) THEN
        BEGIN
          EXECUTE STATEMENT 'SELECT FIRST 1 CAST(SUBSTRING(K FROM 1 FOR 61) AS VARCHAR(61) '
            || 'CHARACTER SET UTF8) FROM (SELECT ' || KEYS || ' FROM ' || T || WHERE_TEXT
            || ' PLAN (' || T || ' NATURAL)) WHERE K IS NOT NULL GROUP BY K HAVING COUNT(*) > 1'
            INTO KEY_TEXT;
          KEY_TEXT = IIF(CHAR_LENGTH(KEY_TEXT) > 60, SUBSTRING(KEY_TEXT FROM 1 FOR 60) || '...',
                         KEY_TEXT);
          WHEN ANY DO KEY_TEXT = NULL;
        END
        IF (N > 1) THEN
        BEGIN
          PROBLEM = 'UNIQUE, but ' || N || ' rows of ' || SHOWN(TABLE_NAME) || ' have the key '
            || COALESCE(KEY_TEXT, '(a value)') || ': ' || SHOWN_TEXT;
          PROBLEMS = PROBLEMS + 1;
          SUSPEND;
        END
      END
    END
    IF (PROBLEMS = 0) THEN
      EXECUTE STATEMENT 'ALTER INDEX ' || QUOTED(NAME) || ' ACTIVE';
  END
  IF (PROBLEMS > 0) THEN
  BEGIN
    INDEX_NAME = NULL;
    PROBLEM = 'Nothing was changed. Correct those rows, or alter or drop those indexes, and '
      || 'run the move again.';
    SUSPEND;
    DONE = CAST('tavUDR-move.sql would refuse: ' || PROBLEMS
                || ' of the indexes cannot be rebuilt with the routines (listed above)' AS DATE);
  END
END^
SET TERM ;^
-- == 8. Before the rollback: the report

/*
 * Before the rollback: what was moved, granted and rebuilt, as the database then
 * holds it.
 */
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_MOVE_CHECK_SQL VARCHAR(600) CHARACTER SET UTF8) AS
  DECLARE NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE WHO VARCHAR(63) CHARACTER SET UTF8;
  DECLARE WHO_TYPE SMALLINT;
  DECLARE MOVED VARCHAR(200);
  DECLARE ADDED VARCHAR(200);
  DECLARE DONE INTEGER;
  DECLARE I INTEGER = 1;
  DECLARE N INTEGER;
  -- A name as a message shows it: as it is where it reads as a plain
  -- identifier, else in double quotes (its own doubled), with control
  -- characters as '?', so that " LIX" and LIX, or a name holding a line
  -- break, are never shown as another.
  DECLARE FUNCTION SHOWN (N VARCHAR(63) CHARACTER SET UTF8)
    RETURNS VARCHAR(130) CHARACTER SET UTF8
  AS
    DECLARE I INTEGER = 1;
    DECLARE S VARCHAR(130) CHARACTER SET UTF8 = '';
  BEGIN
    IF (N IS NULL) THEN
      RETURN '(none)';
    N = TRIM(TRAILING FROM N);  -- a name's pad in the catalogue
    IF (N SIMILAR TO '[A-Z][A-Z0-9\_$]*' ESCAPE '\') THEN
      RETURN N;
    WHILE (I <= CHAR_LENGTH(N)) DO
    BEGIN
      S = S || IIF(SUBSTRING(N FROM I FOR 1) < ' ', '?', SUBSTRING(N FROM I FOR 1));
      I = I + 1;
    END
    RETURN '"' || REPLACE(S, '"', '""') || '"';
  END
  -- The active expression and partial indexes that may reach a routine, as
  -- the move's first block found them (REACHING_INDEXES, once) and kept
  -- them in this connection: one name a context variable,
  -- 'tavUDR-move.sql INDEX 1' to 'tavUDR-move.sql INDEX n', n in
  -- 'tavUDR-move.sql INDEXES'.  The move changes no dependency, so they are
  -- the indexes it rebuilds.
  DECLARE PROCEDURE KEPT_INDEXES RETURNS (NAME VARCHAR(63) CHARACTER SET UTF8) AS
    DECLARE I INTEGER = 1;
    DECLARE N INTEGER;
  BEGIN
    N = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql INDEXES');
    WHILE (I <= N) DO
    BEGIN
      NAME = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql INDEX ' || I);
      SUSPEND;
      I = I + 1;
    END
  END
BEGIN
  MOVED = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql MOVED');
  ADDED = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql ADDED');
  FOR SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL AND RDB$ENGINE_NAME = 'UDR'
        AND POSITION(',' || TRIM(TRAILING FROM RDB$FUNCTION_NAME) || ',' IN :MOVED) > 0
      ORDER BY 1
      INTO NAME
  DO
  BEGIN
    TAVUDR_MOVE_CHECK_SQL = 'would be moved to the routine: ' || NAME;
    SUSPEND;
  END
  -- The routines that are new here, and whom they are granted to.
  FOR SELECT TRIM(TRAILING FROM P.RDB$RELATION_NAME), TRIM(TRAILING FROM P.RDB$USER),
             P.RDB$USER_TYPE
      FROM RDB$USER_PRIVILEGES P JOIN RDB$FUNCTIONS F
        ON F.RDB$FUNCTION_NAME = P.RDB$RELATION_NAME AND F.RDB$PACKAGE_NAME IS NULL
      WHERE P.RDB$OBJECT_TYPE = 15 AND P.RDB$PRIVILEGE = 'X'
        AND P.RDB$GRANTOR IS DISTINCT FROM P.RDB$USER
        AND POSITION(',' || TRIM(TRAILING FROM P.RDB$RELATION_NAME) || ',' IN :ADDED) > 0
      ORDER BY 1, 3, 2
      INTO NAME, WHO, WHO_TYPE
  DO
  BEGIN
    -- (no IIF over SHOWN: Firebird 4 and 5 size such an expression by its
    -- other branch)
    TAVUDR_MOVE_CHECK_SQL = 'EXECUTE on ' || NAME || ' would be granted to ';
    IF (WHO = 'PUBLIC' AND WHO_TYPE = 8) THEN
      TAVUDR_MOVE_CHECK_SQL = TAVUDR_MOVE_CHECK_SQL || 'PUBLIC';
    ELSE IF (WHO_TYPE = 13) THEN
      TAVUDR_MOVE_CHECK_SQL = TAVUDR_MOVE_CHECK_SQL || 'ROLE ' || SHOWN(WHO);
    ELSE
      TAVUDR_MOVE_CHECK_SQL = TAVUDR_MOVE_CHECK_SQL || 'USER ' || SHOWN(WHO);
    SUSPEND;
  END
  FOR SELECT NAME FROM KEPT_INDEXES INTO NAME
  DO
  BEGIN
    TAVUDR_MOVE_CHECK_SQL = 'index would be rebuilt: ' || SHOWN(NAME);
    SUSPEND;
  END
  FOR
      -- The inactive expression and partial indexes: ALTER INDEX ... ACTIVE
      -- builds each with whatever its expression or condition calls then.
      SELECT TRIM(TRAILING FROM I.RDB$INDEX_NAME) FROM RDB$INDICES I
      WHERE I.RDB$INDEX_INACTIVE = 1 AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0
        AND (I.RDB$EXPRESSION_BLR IS NOT NULL
             OR EXISTS (SELECT 1 FROM RDB$DEPENDENCIES C
                        WHERE C.RDB$DEPENDENT_NAME = I.RDB$INDEX_NAME AND C.RDB$DEPENDENT_TYPE = 37))
      ORDER BY 1
      INTO NAME
  DO
  BEGIN
    TAVUDR_MOVE_CHECK_SQL = 'index inactive, would be left so (ALTER INDEX ... ACTIVE builds it): ' || SHOWN(NAME);
    SUSPEND;
  END
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql MOVED', NULL);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql ADDED', NULL);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql VERSION', NULL);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql SHUTDOWN_MODE', NULL);
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql FUNCTION_READS', NULL);
  N = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR-move.sql INDEXES');
  WHILE (I <= N) DO
  BEGIN
    DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql INDEX ' || I, NULL);
    I = I + 1;
  END
  DONE = RDB$SET_CONTEXT('USER_SESSION', 'tavUDR-move.sql INDEXES', NULL);
END^
SET TERM ;^
ROLLBACK;
-- Back to isql's defaults, for a script that runs this one with INPUT.
SET AUTODDL ON;
SET BAIL OFF;
-- This file is made from sql-source/tavUDR-move-check.sql.in and sql-source/move-common.sql.in
-- (cmake -P sql-source/make-scripts.cmake): edit those, then make it again.
