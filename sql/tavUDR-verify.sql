/*
 * tavUDR-verify.sql - checks the tavUDF routines (module tavUDR) on the
 * server it runs on.
 *
 *   isql-fb -i tavUDR-verify.sql 'host:/path/db.fdb' -user SYSDBA -password ...
 *
 * Run it after tavUDR.sql, in the same database, as the user who is to call
 * the routines.  Each check calls one routine on the server, which loads
 * libtavUDR.so / tavUDR.dll for it, and compares the answer with the one
 * written below.  A failure names what is wrong: a module the server cannot
 * load, a routine the user may not call, a routine declared otherwise than
 * in tavUDR.sql, or a wrong answer.
 *
 * It changes nothing in the database: it only reads, in the current
 * transaction; it creates no object, writes no row and commits nothing.  It
 * runs as well in a read-only transaction.
 *
 * The checks are a table: the call, how it is compared, the answer.
 *   =      equal; a text answer byte for byte, its length included
 *   ~      a DOUBLE PRECISION within a relative 1e-15 of the answer (a few
 *          units of its last bit: the conversion of a NUMERIC to DOUBLE
 *          PRECISION can round differently in the last bit)
 *   null   the result is NULL
 *   fails  the call raises an error with this SQLSTATE and GDSCODE (the
 *          message text varies between server versions)
 * The texts and bytes are ASCII or hex literals, so the script reads the
 * same in a database and a connection of any character set.  The checks of
 * the INT128 and DECFLOAT types run on Firebird 4 and later only.
 *
 * What it prints.  The first line names the versions: of the module that
 * the server has loaded, where the module tells it, and of the declarations,
 * from their comments ('tavUDR X.Y.Z: ...'; "unknown" where there is
 * none).  Then one line per declaration of the module's entry points and one
 * per check, each "pass" or "FAIL", and the summary "N passed, N failed",
 * which counts both.  A FAIL line of a call that raised an error gives its
 * SQLSTATE and GDSCODE and, for the errors that have one, the usual cause.
 *
 * Then its last statement fails if anything failed, or if the checks did
 * not run to the summary: under SET BAIL ON, which the script sets just
 * before it, isql then exits with a non-zero status, so that a script or a
 * deployment can rely on it.  When everything passed it prints nothing.
 * The result reaches that statement in the context variable
 * TAVUDF_VERIFY_FAILED of the session (RDB$GET_CONTEXT('USER_SESSION',
 * ...)), the one thing the script leaves behind.
 *
 * Its parts, each from a line "-- == N. ...":
 *   1. Built-in functions that a declaration hides
 *   2. The names the checks call
 *   3. The versions
 *   4. The declarations of this database, against what the module reads
 *   5. The garbage collector and the indexes over routines
 *   6. The index guard
 *   7. Names that are somebody else's code
 *   8. The checks: each call and its answer
 *
 * This file is made from sql-source/tavUDR-verify.sql.in and
 * sql-source/verify-common.sql.in (cmake -P sql-source/make-scripts.cmake): edit those,
 * then make it again.
 */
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
-- == 1. Built-in functions that a declaration hides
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
EXECUTE BLOCK RETURNS (TAVUDR_VERIFY_SQL VARCHAR(300) CHARACTER SET UTF8) AS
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
    TAVUDR_VERIFY_SQL = 'the function ' || NAME || ' of ' || OWNER_NAME || ' takes the place of the built-in '
      || NAME || ', which this script calls: drop or rename it first';
    SUSPEND;
  END
  IF (N > 0) THEN
    REFUSED = CAST('tavUDR-verify.sql stopped, having changed nothing: a function hides a built-in' AS DATE);
END^
SET TERM ;^
SET BAIL OFF;
SET HEADING OFF;
SET LIST OFF;
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  RDB$SET_CONTEXT('USER_SESSION', 'TAVUDF_VERIFY_FAILED', NULL);
END^
EXECUTE BLOCK RETURNS (VERIFY VARCHAR(600) CHARACTER SET UTF8) AS
  DECLARE module_version VARCHAR(32);
  DECLARE declared VARCHAR(190) CHARACTER SET UTF8;
  DECLARE v VARCHAR(63) CHARACTER SET UTF8;
  DECLARE fname VARCHAR(63) CHARACTER SET UTF8;
  DECLARE entry VARCHAR(255) CHARACTER SET UTF8;
  DECLARE owner_name VARCHAR(63) CHARACTER SET UTF8;
  DECLARE what VARCHAR(100);
  DECLARE not_ours VARCHAR(200) = '|';
  DECLARE skipped VARCHAR(63);
  DECLARE pos SMALLINT;
  DECLARE ftype SMALLINT;
  DECLARE n INTEGER;
  DECLARE bad INTEGER;
  DECLARE why VARCHAR(200) CHARACTER SET UTF8;
  DECLARE clen INTEGER;
  DECLARE cset SMALLINT;
  DECLARE subtype SMALLINT;
  DECLARE result_cset SMALLINT;
  DECLARE result_text SMALLINT;
  DECLARE COLLECTOR VARCHAR(200);
  DECLARE GC_ATTACHMENTS INTEGER;
  DECLARE GC_POLICY VARCHAR(40);
  DECLARE call_text VARCHAR(700);
  DECLARE op VARCHAR(5);
  DECLARE answer VARCHAR(700);
  DECLARE test_text VARCHAR(1600);
  DECLARE got VARCHAR(1000) CHARACTER SET OCTETS;
  DECLARE shown VARCHAR(220);
  DECLARE cause VARCHAR(120);
  DECLARE i INTEGER;
  DECLARE ok SMALLINT;
  DECLARE is_bytes SMALLINT;
  DECLARE err_state CHAR(5);
  DECLARE err_code INTEGER;
  -- :BYTES in a check stands for every byte value from 1 to 255, in order.
  DECLARE bytes VARCHAR(520) = q'{x'0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F808182838485868788898A8B8C8D8E8F909192939495969798999A9B9C9D9E9FA0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBFC0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDFE0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF'}';
  DECLARE passed INTEGER = 0;
  DECLARE failed INTEGER = 0;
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
  -- Whether the function NAME takes or gives a value of a domain, or TYPE
  -- OF one or of a column: a domain's CHECK is code, run with the rights
  -- of whoever passes a value.  The server gives an argument declared with
  -- a plain type a domain of its own, RDB$ and a number, a name no CREATE
  -- DOMAIN may take.
  DECLARE FUNCTION OF_A_DOMAIN (NAME VARCHAR(63) CHARACTER SET UTF8) RETURNS BOOLEAN AS
  BEGIN
    RETURN EXISTS (SELECT 1 FROM RDB$FUNCTION_ARGUMENTS A
                   WHERE A.RDB$FUNCTION_NAME = :NAME AND A.RDB$PACKAGE_NAME IS NULL
                     AND (TRIM(TRAILING FROM A.RDB$FIELD_SOURCE) NOT SIMILAR TO 'RDB[$][0-9]+'
                          OR A.RDB$ARGUMENT_MECHANISM = 1 OR A.RDB$RELATION_NAME IS NOT NULL));
  END
-- == 2. The names the checks call
  -- The names of tavUDR.sql that the checks call, each with its entry
  -- point.  A check calls a name only where every function of that name is
  -- the declaration tavUDR.sql makes (OURS): anything else of that name
  -- is somebody's code, which the checks would run with the rights of
  -- whoever runs this script.
  DECLARE PROCEDURE CALLED RETURNS (NAME VARCHAR(63), ENTRY VARCHAR(63)) AS
  BEGIN
    FOR SELECT N, E FROM (
    SELECT CAST('TAV_POWER' AS VARCHAR(63)) AS N, CAST('Power' AS VARCHAR(63)) AS E FROM RDB$DATABASE
    UNION ALL SELECT 'TAV_POWER_N18_4', 'Power' FROM RDB$DATABASE
    UNION ALL SELECT 'FDOM', 'FDOM' FROM RDB$DATABASE
    UNION ALL SELECT 'LIMPA', 'Limpa' FROM RDB$DATABASE
    UNION ALL SELECT 'LIMPA_100', 'Limpa' FROM RDB$DATABASE
    UNION ALL SELECT 'STRBLOB', 'StrBlob' FROM RDB$DATABASE
    UNION ALL SELECT 'TAV_VERSION', 'Version' FROM RDB$DATABASE
    ) AS called (N, E) INTO NAME, ENTRY
    DO
      SUSPEND;
  END
BEGIN
  FOR SELECT C.NAME FROM CALLED C
      WHERE EXISTS (SELECT 1 FROM RDB$FUNCTIONS
                    WHERE RDB$FUNCTION_NAME = C.NAME AND RDB$PACKAGE_NAME IS NULL
                      AND ((RDB$ENGINE_NAME = 'UDR'
                           AND (TRIM(TRAILING FROM RDB$ENTRYPOINT) = 'tavUDR!' || C.ENTRY
                                OR RDB$ENTRYPOINT STARTING WITH 'tavUDR!' || C.ENTRY || '!')) IS NOT TRUE OR TRUSTED_USER(TRIM(TRAILING FROM RDB$OWNER_NAME)) IS NOT TRUE
                           OR OF_A_DOMAIN(C.NAME)))
      INTO fname
  DO
    not_ours = not_ours || fname || '|';

-- == 3. The versions
  -- The versions.  A declaration's comment starts with its version, as
  -- 'tavUDR X.Y.Z: what it does'; each version found is named.
  FOR SELECT DISTINCT CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR POSITION(':' IN RDB$DESCRIPTION) - 1)
                           AS VARCHAR(63) CHARACTER SET UTF8)
      FROM RDB$FUNCTIONS
      WHERE RDB$ENGINE_NAME = 'UDR' AND RDB$PACKAGE_NAME IS NULL AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!'
        AND RDB$FUNCTION_NAME IN (SELECT NAME FROM CALLED)
        AND POSITION('|' || TRIM(TRAILING FROM RDB$FUNCTION_NAME) || '|' IN :not_ours) = 0
        AND RDB$DESCRIPTION STARTING WITH 'tavUDR ' AND POSITION(':' IN RDB$DESCRIPTION) BETWEEN 2 AND 64
      INTO v
  DO
    IF (declared IS NULL) THEN
      declared = TRIM(TRAILING FROM v);
    ELSE IF (CHAR_LENGTH(declared) < 100) THEN
      declared = declared || ' and ' || TRIM(TRAILING FROM v);
    ELSE IF (declared NOT LIKE '%...') THEN
      declared = declared || ' and more ...';
  -- The module's own version, from the module the server has loaded.
  IF (POSITION('|TAV_VERSION|' IN not_ours) = 0) THEN
  BEGIN
    EXECUTE STATEMENT 'SELECT TAV_VERSION() FROM RDB$DATABASE' INTO module_version;
    WHEN ANY DO
      module_version = NULL;
  END
  module_version = COALESCE(module_version, 'unknown');
  VERIFY = 'tavUDR-verify: ' || COALESCE('module ' || module_version || ', ', '')
           || 'declarations ' || COALESCE(declared, 'unknown');
  SUSPEND;

-- == 4. The declarations of this database, against what the module reads
  /*
   * First the declarations themselves: every routine of this database on
   * tavUDR, whatever its name, against the types its entry point reads and
   * writes.  The routines check their declarations too (CREATE FUNCTION and
   * every load refuse one they cannot serve); this lists each with a pass or
   * a FAIL line naming the routine and the argument.
   */
  FOR SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME), TRIM(SUBSTRING(TRIM(TRAILING FROM RDB$ENTRYPOINT) FROM 8))
      FROM RDB$FUNCTIONS
      WHERE RDB$ENGINE_NAME = 'UDR' AND RDB$PACKAGE_NAME IS NULL AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!'
      ORDER BY 1
      INTO fname, entry
  DO
  BEGIN
    bad = 0;
    IF (POSITION('!' IN entry) > 0) THEN entry = SUBSTRING(entry FROM 1 FOR POSITION('!' IN entry) - 1);
    SELECT COUNT(*) FROM RDB$FUNCTION_ARGUMENTS
    WHERE RDB$FUNCTION_NAME = :fname AND RDB$PACKAGE_NAME IS NULL AND RDB$ARGUMENT_POSITION > 0
    INTO n;
    why = CASE entry
      WHEN 'Power' THEN IIF(n = 2, NULL, 'two arguments needed')
      WHEN 'FDOM' THEN IIF(n = 1, NULL, 'one argument needed')
      WHEN 'Limpa' THEN IIF(n = 1, NULL, 'one argument needed')
      WHEN 'StrBlob' THEN IIF(n = 1, NULL, 'one argument needed')
      WHEN 'Version' THEN IIF(n = 0, NULL, 'no argument needed')
      ELSE 'no such entry point in tavUDR (Power, FDOM, Limpa, StrBlob, Version)' END;
    IF (why IS NOT NULL) THEN
    BEGIN
      bad = 1;
      failed = failed + 1;
      VERIFY = 'FAIL declaration ' || SHOWN(fname) || ' (tavUDR!' || entry || '): ' || TRIM(why);
      SUSPEND;
    END
    ELSE
      FOR SELECT A.RDB$ARGUMENT_POSITION, COALESCE(A.RDB$FIELD_TYPE, F.RDB$FIELD_TYPE),
                 COALESCE(A.RDB$CHARACTER_LENGTH, F.RDB$CHARACTER_LENGTH),
                 COALESCE(A.RDB$CHARACTER_SET_ID, F.RDB$CHARACTER_SET_ID),
                 COALESCE(A.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SUB_TYPE)
          FROM RDB$FUNCTION_ARGUMENTS A LEFT JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = A.RDB$FIELD_SOURCE
          WHERE A.RDB$FUNCTION_NAME = :fname AND A.RDB$PACKAGE_NAME IS NULL
          ORDER BY A.RDB$ARGUMENT_POSITION
          INTO pos, ftype, clen, cset, subtype
      DO
      BEGIN
        -- The result comes first (position 0): StrBlob's text blob is in its
        -- character set, and gets the argument's bytes as they are.
        IF (pos = 0) THEN
        BEGIN
          result_cset = cset;
          result_text = IIF(ftype = 261 AND subtype = 1 AND cset NOT IN (0, 1), 1, 0);
        END
        -- SMALLINT, INTEGER, BIGINT (NUMERIC and DECIMAL among them), FLOAT,
        -- DOUBLE PRECISION, and on Firebird 4 DECFLOAT(16), DECFLOAT(34), INT128
        why = CASE entry
          WHEN 'Power' THEN
            IIF(pos = 0, IIF(ftype IN (27, 10), NULL, 'DOUBLE PRECISION or FLOAT result needed'),
                IIF(ftype IN (7, 8, 16, 10, 27, 24, 25, 26), NULL, 'a numeric type needed'))
          WHEN 'FDOM' THEN IIF(ftype = 35, NULL, 'TIMESTAMP needed')
          WHEN 'Limpa' THEN
            IIF(pos = 0, IIF(ftype = 37, NULL, 'VARCHAR result needed'),
                IIF(ftype IN (14, 37), NULL, 'CHAR or VARCHAR needed'))
          WHEN 'StrBlob' THEN
            IIF(pos = 0, IIF(ftype = 261, NULL, 'BLOB result needed'),
                IIF(ftype <> 37, 'VARCHAR needed',
                    IIF(result_text = 1 AND cset IS DISTINCT FROM result_cset,
                        'the text blob''s character set needed ('
                        || COALESCE((SELECT TRIM(TRAILING FROM RDB$CHARACTER_SET_NAME) FROM RDB$CHARACTER_SETS
                                     WHERE RDB$CHARACTER_SET_ID = :result_cset), result_cset)
                        || '): its bytes go into the blob as they are', NULL)))
          WHEN 'Version' THEN
            IIF(ftype <> 37, 'VARCHAR result needed',
                IIF(clen < 32, 'VARCHAR(32) or longer needed (longer versions are cut off)', NULL))
        END;
        IF (why IS NOT NULL) THEN
        BEGIN
          bad = 1;
          failed = failed + 1;
          VERIFY = 'FAIL declaration ' || SHOWN(fname) || ' (tavUDR!' || entry || ') '
                        || IIF(pos = 0, 'result', 'argument ' || pos) || ': ' || TRIM(why)
                        || ', declared type ' || ftype;
          SUSPEND;
        END
      END
    IF (bad = 0) THEN
    BEGIN
      passed = passed + 1;
      VERIFY = 'pass declaration ' || SHOWN(fname) || ' (tavUDR!' || entry || ')';
      SUSPEND;
    END
  END
  -- tavUDR has functions only: a trigger or a procedure declared on it
  -- fails with "Entry point not found" when it runs.
  FOR SELECT CAST('trigger' AS VARCHAR(40)), TRIM(TRAILING FROM RDB$TRIGGER_NAME),
             TRIM(TRAILING FROM RDB$ENTRYPOINT) FROM RDB$TRIGGERS
      WHERE RDB$ENGINE_NAME = 'UDR' AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!'
      UNION ALL
      SELECT 'procedure', TRIM(TRAILING FROM RDB$PROCEDURE_NAME), TRIM(TRAILING FROM RDB$ENTRYPOINT)
      FROM RDB$PROCEDURES
      WHERE RDB$ENGINE_NAME = 'UDR' AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!'
      ORDER BY 1, 2
      INTO what, fname, entry
  DO
  BEGIN
    failed = failed + 1;
    VERIFY = 'FAIL declaration ' || what || ' ' || SHOWN(fname) || ' (' || entry
      || '): tavUDR has functions only, '
      || 'no triggers or procedures';
    SUSPEND;
  END

-- == 5. The garbage collector and the indexes over routines
  /*
   * The garbage collector.  A SuperServer whose collector runs in the
   * background crashes when it collects old versions of rows under an
   * expression index that calls a UDR routine (Firebird's issue 6843): each
   * such index is a FAIL.  Only the owner and the administrators can tell
   * how the collector runs; for anyone else a note says so.
   */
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
  n = 0;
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
      INTO v
  DO
  BEGIN
    n = n + 1;
    IF (COLLECTOR STARTING WITH 'only ') THEN
    BEGIN
      -- A FAIL too, once: a scheduled run by such a user must not pass
      -- over an index that may crash the server.
      IF (n = 1) THEN
      BEGIN
        failed = failed + 1;
        VERIFY = 'FAIL  expression indexes may call routines (' || SHOWN(v) || ', ...), and only '
          || 'the owner or an administrator can tell whether the garbage collector runs in the '
          || 'background: run this as one of them';
        SUSPEND;
      END
    END
    ELSE IF (COLLECTOR IS NOT NULL) THEN
    BEGIN
      failed = failed + 1;
      VERIFY = 'FAIL  index ' || SHOWN(v) || ' may call routines under a background garbage '
        || 'collector (' || COLLECTOR || '): it crashes the server - set GCPolicy = cooperative '
        || '(README.md)';
      SUSPEND;
    END
  END
-- == 6. The index guard
  /*
   * The index guard of tavUDR.sql: the DDL trigger and the commit trigger
   * that refuse an index over a routine under a background collector, both
   * active, their procedure, the tables of their state and their exception.
   */
  n = 0;
  SELECT COUNT(*) FROM RDB$TRIGGERS
  WHERE RDB$TRIGGER_NAME IN ('TAV_INDEX_GUARD', 'TAV_INDEX_GUARD_COMMIT') AND RDB$RELATION_NAME IS NULL
             AND RDB$TRIGGER_SOURCE CONTAINING '-- tavUDR index guard'
    AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0
  INTO n;
  IF (n = 2
      AND EXISTS (SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'TAV_INDEX_GUARD')
      AND EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'TAV_INDEX_GUARD_SCAN')
      AND 2 = (SELECT COUNT(*) FROM RDB$RELATIONS
               WHERE RDB$RELATION_NAME IN ('TAV_INDEX_GUARD_DDL', 'TAV_INDEX_GUARD_KNOWN'))) THEN
  BEGIN
    passed = passed + 1;
    VERIFY = 'pass  index guard TAV_INDEX_GUARD';
  END
  ELSE
  BEGIN
    failed = failed + 1;
    VERIFY = 'FAIL  index guard TAV_INDEX_GUARD missing or inactive: run tavUDR.sql (it refuses '
      || 'indexes that would crash the server)';
  END
  SUSPEND;

-- == 7. Names that are somebody else's code
  -- The names that are not the declarations of tavUDR.sql (another
  -- kind of function, another entry point, an owner whose code this script
  -- does not run, a domain in its arguments or result): a FAIL each,
  -- naming what it is and its owner.
  FOR SELECT TRIM(TRAILING FROM F.RDB$FUNCTION_NAME), TRIM(TRAILING FROM F.RDB$OWNER_NAME),
             IIF(F.RDB$LEGACY_FLAG = 1, 'a legacy function', IIF(F.RDB$ENGINE_NAME IS NULL,
                 'a PSQL function', 'an external function'))
      FROM RDB$FUNCTIONS F JOIN CALLED C ON C.NAME = F.RDB$FUNCTION_NAME
      WHERE F.RDB$PACKAGE_NAME IS NULL
        AND POSITION('|' || TRIM(TRAILING FROM F.RDB$FUNCTION_NAME) || '|' IN :not_ours) > 0
      ORDER BY 1
      INTO fname, owner_name, what
  DO
  BEGIN
    failed = failed + 1;
    IF (OF_A_DOMAIN(fname)) THEN
      what = TRIM(what) || ' taking or giving a domain''s values';
    VERIFY = 'FAIL  ' || fname || ' is ' || TRIM(what) || ' of ' || SHOWN(owner_name)
      || ', not the routine of tavUDR.sql: no check calls it';
    SUSPEND;
  END

-- == 8. The checks: each call and its answer
  FOR SELECT TRIM(c), TRIM(o), TRIM(a) FROM (
    -- TAV_POWER: values of every numeric type, converted by the server to
    -- the declared DOUBLE PRECISION, as base and exponent.
    SELECT CAST(q'{TAV_POWER(CAST(-2 AS SMALLINT), 3)}' AS VARCHAR(700)) AS c, CAST('=' AS VARCHAR(5)) AS o,
           CAST(q'{-8e0}' AS VARCHAR(700)) AS a FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(CAST(3 AS INTEGER), CAST(2 AS INTEGER))}', '=', q'{9e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(CAST(3000000000 AS BIGINT), 2)}', '=', q'{9e18}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(CAST(123.45 AS NUMERIC(9,2)), 2)}', '~', q'{15239.9025e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(CAST(12345678901234.5678 AS NUMERIC(18,4)), 2)}', '~', q'{1.5241578753238836e26}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(CAST(-1.5 AS DECIMAL(3,1)), 2)}', '=', q'{2.25e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(CAST(1.5 AS FLOAT), 2)}', '=', q'{2.25e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(CAST(2 AS DOUBLE PRECISION), 0.5e0)}', '~', q'{1.4142135623730951e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(2, CAST(-1 AS SMALLINT))}', '=', q'{0.5e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(2, CAST(62 AS BIGINT))}', '=', q'{4611686018427387904e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(10, CAST(-1.5 AS DECIMAL(3,1)))}', '~', q'{0.031622776601683791e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(2, CAST(0.01 AS NUMERIC(9,2)))}', '~', q'{1.0069555500567189e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(4, CAST(0.25 AS FLOAT))}', '~', q'{1.4142135623730951e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(16, CAST(-0.5 AS DOUBLE PRECISION))}', '=', q'{0.25e0}' FROM RDB$DATABASE
    -- TAV_POWER: integer expressions that Firebird 4 and later type as INT128.
    UNION ALL SELECT q'{TAV_POWER(CAST(30 AS BIGINT) / 3, 2)}', '=', q'{100e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(CAST(30 AS BIGINT) * CAST(30 AS BIGINT), 1)}', '=', q'{900e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER((SELECT SUM(CAST(30 AS BIGINT)) FROM RDB$DATABASE), 2)}', '=', q'{900e0}' FROM RDB$DATABASE
    -- TAV_POWER: the numeric types of Firebird 4 and later, there only.
    UNION ALL SELECT q'{TAV_POWER(CAST(123.45 AS NUMERIC(38,2)), 2)}', '~', q'{15239.9025e0}' FROM RDB$DATABASE
      WHERE RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') NOT STARTING WITH '3.'
    UNION ALL SELECT q'{TAV_POWER(CAST(-2 AS INT128), 3)}', '=', q'{-8e0}' FROM RDB$DATABASE
      WHERE RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') NOT STARTING WITH '3.'
    UNION ALL SELECT q'{TAV_POWER(CAST(1.5 AS DECFLOAT(16)), 2)}', '=', q'{2.25e0}' FROM RDB$DATABASE
      WHERE RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') NOT STARTING WITH '3.'
    UNION ALL SELECT q'{TAV_POWER(2, CAST(0.5 AS DECFLOAT(34)))}', '~', q'{1.4142135623730951e0}' FROM RDB$DATABASE
      WHERE RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') NOT STARTING WITH '3.'
    UNION ALL SELECT q'{TAV_POWER(CAST(NULL AS DECFLOAT(34)), 2)}', 'null', '' FROM RDB$DATABASE
      WHERE RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') NOT STARTING WITH '3.'
    -- TAV_POWER: the rules at the edges.
    UNION ALL SELECT q'{TAV_POWER(0, 0)}', '=', q'{1e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(0, 5)}', '=', q'{0e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(-2e0, -2e0)}', '=', q'{0.25e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(-8, 0)}', '=', q'{1e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(10, 300)}', '~', q'{1e300}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(10, -400)}', '=', q'{0e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(2, -1074) / TAV_POWER(2, -1073)}', '=', q'{0.5e0}' FROM RDB$DATABASE
    -- TAV_POWER: NULL gives NULL.
    UNION ALL SELECT q'{TAV_POWER(NULL, 2)}', 'null', '' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(2, NULL)}', 'null', '' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(NULL, 0)}', 'null', '' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(CAST(NULL AS NUMERIC(9,2)), CAST(NULL AS SMALLINT))}', 'null', '' FROM RDB$DATABASE
    -- TAV_POWER: what is not a number, and results that are not finite
    -- numbers, are refused.
    UNION ALL SELECT q'{TAV_POWER('abc', 2)}', 'fails', '22018 335544334' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(2, DATE '2024-01-01')}', 'fails', '22018 335544334' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(-8, 0.5)}', 'fails', '22000 335544321' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(0, -2)}', 'fails', '22000 335544321' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(0, -0.5)}', 'fails', '22000 335544321' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(2, 1024)}', 'fails', '22000 335544321' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER(10, 3000000000)}', 'fails', '22000 335544321' FROM RDB$DATABASE
    -- TAV_POWER_N18_4: a NUMERIC(18,4) base.
    UNION ALL SELECT q'{TAV_POWER_N18_4(123.45, 2)}', '~', q'{15239.9025e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER_N18_4(12345678901234.5678, 2)}', '~', q'{1.5241578753238836e26}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER_N18_4(0.0001, CAST(-1 AS SMALLINT))}', '~', q'{1e4}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER_N18_4(-2, 3)}', '=', q'{-8e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER_N18_4(2, 0.5e0)}', '~', q'{1.4142135623730951e0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER_N18_4(NULL, 2)}', 'null', '' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER_N18_4(2, NULL)}', 'null', '' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER_N18_4(-8, 0.5)}', 'fails', '22000 335544321' FROM RDB$DATABASE
    UNION ALL SELECT q'{TAV_POWER_N18_4(1e15, 2)}', 'fails', '22003 335544321' FROM RDB$DATABASE
    -- FDOM: the first of the month at the same time of day, to the
    -- millisecond; both ends of the calendar.
    UNION ALL SELECT q'{FDOM(TIMESTAMP '2024-02-29 13:45:10.1234')}', '=', q'{TIMESTAMP '2024-02-01 13:45:10.1230'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{FDOM(TIMESTAMP '2024-02-01 00:00:00')}', '=', q'{TIMESTAMP '2024-02-01 00:00:00'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{FDOM(TIMESTAMP '2000-01-01 23:59:59.9999')}', '=', q'{TIMESTAMP '2000-01-01 23:59:59.9990'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{FDOM(TIMESTAMP '1900-03-31 12:00:00')}', '=', q'{TIMESTAMP '1900-03-01 12:00:00'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{FDOM(TIMESTAMP '1899-11-30 06:00:00')}', '=', q'{TIMESTAMP '1899-11-01 06:00:00'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{FDOM(TIMESTAMP '1858-11-17 00:00:00')}', '=', q'{TIMESTAMP '1858-11-01 00:00:00'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{FDOM(TIMESTAMP '0001-01-01 00:00:00')}', '=', q'{TIMESTAMP '0001-01-01 00:00:00'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{FDOM(TIMESTAMP '0001-01-15 08:30:00')}', '=', q'{TIMESTAMP '0001-01-01 08:30:00'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{FDOM(TIMESTAMP '9999-12-31 23:59:59.9999')}', '=', q'{TIMESTAMP '9999-12-01 23:59:59.9990'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{FDOM(DATE '2020-02-29')}', '=', q'{TIMESTAMP '2020-02-01 00:00:00'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{FDOM(NULL)}', 'null', '' FROM RDB$DATABASE
    UNION ALL SELECT q'{FDOM(CAST(NULL AS TIMESTAMP))}', 'null', '' FROM RDB$DATABASE
    -- LIMPA: ASCII letters and digits kept, every other byte dropped, NUL
    -- bytes included.
    UNION ALL SELECT q'{LIMPA('123.456.789-09')}', '=', q'{'12345678909'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{LIMPA('Ab-12 cd')}', '=', q'{'Ab12cd'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{LIMPA(' -./')}', '=', q'{''}' FROM RDB$DATABASE
    UNION ALL SELECT q'{LIMPA('')}', '=', q'{''}' FROM RDB$DATABASE
    UNION ALL SELECT q'{LIMPA(x'53E36F205061756C6F')}', '=', q'{'SoPaulo'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{LIMPA(x'53C3A36F205061756C6F')}', '=', q'{'SoPaulo'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{LIMPA(:BYTES)}', '=', q'{'0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{LIMPA(x'4100420000432D')}', '=', q'{'ABC'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{LIMPA(12345.67)}', '=', q'{'1234567'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{LIMPA(DATE '2024-02-29')}', '=', q'{'20240229'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{OCTET_LENGTH(LIMPA(RPAD(_NONE '', 32765, 'ab-')))}', '=', q'{21844}' FROM RDB$DATABASE
    -- (6,553 times 'ab-.9': 19,659 characters kept, the last six from 19,654)
    UNION ALL SELECT q'{SUBSTRING(LIMPA(RPAD(_NONE '', 32765, 'ab-.9')) FROM 19654)}', '=', q'{'ab9ab9'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{LIMPA(NULL)}', 'null', '' FROM RDB$DATABASE
    -- STRBLOB: a text blob holding the text, in the database's character
    -- set; at most 8,191 characters.
    UNION ALL SELECT q'{CAST(STRBLOB('hello') AS VARCHAR(10))}', '=', q'{'hello'}' FROM RDB$DATABASE
    UNION ALL SELECT q'{OCTET_LENGTH(STRBLOB('hello'))}', '=', q'{5}' FROM RDB$DATABASE
    UNION ALL SELECT q'{OCTET_LENGTH(STRBLOB(''))}', '=', q'{0}' FROM RDB$DATABASE
    UNION ALL SELECT q'{CAST(STRBLOB(SUBSTRING(:BYTES FROM 1 FOR 127)) AS VARCHAR(127) CHARACTER SET OCTETS)}', '=', q'{SUBSTRING(:BYTES FROM 1 FOR 127)}' FROM RDB$DATABASE
    UNION ALL SELECT q'{CHAR_LENGTH(STRBLOB(RPAD(_NONE '', 8191, 'xyz')))}', '=', q'{8191}' FROM RDB$DATABASE
    UNION ALL SELECT q'{STRBLOB(RPAD(_NONE '', 8192, 'xyz'))}', 'fails', '22001 335544321' FROM RDB$DATABASE
    UNION ALL SELECT q'{STRBLOB(NULL)}', 'null', '' FROM RDB$DATABASE
    -- TAV_VERSION: the module the server has loaded is the one these checks
    -- are for (a module file replaced is loaded when the server restarts).
    UNION ALL SELECT q'{TAV_VERSION()}', '=', q'{'tavUDR 1.5.0'}' FROM RDB$DATABASE
  ) AS checks (c, o, a) INTO :call_text, :op, :answer DO
  BEGIN
    skipped = NULL;
    FOR SELECT NAME FROM CALLED INTO v DO
      IF (POSITION('|' || v || '|' IN not_ours) > 0 AND POSITION(v || '(' IN call_text) > 0) THEN
        skipped = v;
    IF (skipped IS NOT NULL) THEN
    BEGIN
      failed = failed + 1;
      VERIFY = 'FAIL  ' || call_text || ': not run, ' || skipped || ' is not the routine of '
        || 'tavUDR.sql';
      SUSPEND;
      CONTINUE;
    END
    -- A text answer is compared with its length; one in bytes is shown in hex.
    is_bytes = IIF(answer STARTING WITH 'x''' OR POSITION(':BYTES' IN answer) > 0, 1, 0);
    test_text = CASE op
      WHEN '=' THEN 'x = (' || answer || ')' ||
                    IIF(is_bytes = 1 OR answer STARTING WITH '''',
                        ' AND OCTET_LENGTH(x) = OCTET_LENGTH(' || answer || ')', '')
      WHEN '~' THEN 'ABS(x - (' || answer || ')) <= 1e-15 * ABS(' || answer || ')'
      WHEN 'null' THEN 'x IS NULL'
      ELSE 'FALSE'
    END;
    -- The call is evaluated in a derived table and compared there.
    test_text = 'SELECT CAST(x AS VARCHAR(1000) CHARACTER SET OCTETS), IIF(' || test_text ||
                ', 1, 0) FROM (SELECT ' || call_text || ' AS x FROM RDB$DATABASE)';
    got = NULL;
    ok = 0;
    err_state = NULL;
    err_code = NULL;
    BEGIN
      EXECUTE STATEMENT REPLACE(test_text, ':BYTES', bytes) INTO :got, :ok;
      WHEN ANY DO
      BEGIN
        err_state = SQLSTATE;
        err_code = GDSCODE;
      END
    END
    IF (op = 'fails') THEN
      ok = IIF(err_state || ' ' || err_code = answer, 1, 0);
    ELSE IF (err_state IS NOT NULL) THEN
      ok = 0;
    VERIFY = IIF(ok = 1, 'pass  ', 'FAIL  ') || call_text || ' ' || CASE op
      WHEN 'null' THEN 'is NULL'
      WHEN 'fails' THEN 'fails with SQLSTATE ' || REPLACE(answer, ' ', ', GDSCODE ')
      ELSE op || ' ' || answer
    END;
    IF (ok = 1) THEN
      passed = passed + 1;
    ELSE
    BEGIN
      failed = failed + 1;
      shown = NULL;
      IF (err_state IS NOT NULL) THEN
        shown = 'SQLSTATE ' || err_state || ', GDSCODE ' || err_code;
      ELSE IF (op = 'fails') THEN
        shown = 'no error';
      ELSE IF (got IS NULL) THEN
        shown = 'NULL';
      ELSE IF (is_bytes = 0) THEN
      BEGIN
        shown = IIF(answer STARTING WITH '''', '''' || SUBSTRING(got FROM 1 FOR 60) || '''',
                    SUBSTRING(got FROM 1 FOR 60));
        WHEN ANY DO
          shown = NULL;  -- not text in this character set
      END
      IF (shown IS NULL) THEN
      BEGIN
        shown = 'x''';
        i = 1;
        WHILE (i <= OCTET_LENGTH(got) AND i <= 30) DO
        BEGIN
          shown = shown ||
            SUBSTRING('0123456789ABCDEF' FROM BIN_SHR(ASCII_VAL(SUBSTRING(got FROM i FOR 1)), 4) + 1 FOR 1) ||
            SUBSTRING('0123456789ABCDEF' FROM BIN_AND(ASCII_VAL(SUBSTRING(got FROM i FOR 1)), 15) + 1 FOR 1);
          i = i + 1;
        END
        shown = shown || '''';
      END
      -- The usual cause of the error, where it has one.
      cause = CASE
        WHEN err_code = 335544352
          THEN 'no EXECUTE privilege: grant EXECUTE (see the GRANTEE line of tavUDR.sql)'
        WHEN err_code = 335544569
          THEN 'not declared as tavUDR.sql declares it: run tavUDR.sql'
        WHEN err_code = 335544382
          THEN 'the server cannot load tavUDR: the module file in plugins/udr (UDR_config), a restart after copying?'
        WHEN err_state = '22001'
          THEN 'a string too long: a length declared shorter than in tavUDR.sql?'
      END;
      -- One line of at most 220 characters: what came back and the cause
      -- kept whole, the call shortened if need be.
      shown = ': got ' || shown;
      IF (CHAR_LENGTH(shown) > 64) THEN
        shown = SUBSTRING(shown FROM 1 FOR 61) || '...';
      IF (cause IS NOT NULL) THEN
        shown = shown || ' - ' || cause;
      IF (CHAR_LENGTH(VERIFY) + CHAR_LENGTH(shown) > 220) THEN
        VERIFY = SUBSTRING(VERIFY FROM 1 FOR 217 - CHAR_LENGTH(shown)) || '...';
      VERIFY = VERIFY || shown;
    END
    SUSPEND;
  END
  VERIFY = passed || ' passed, ' || failed || ' failed';
  SUSPEND;
  RDB$SET_CONTEXT('USER_SESSION', 'TAVUDF_VERIFY_FAILED', failed);
END^
SET TERM ; ^
-- Fails unless the summary above says "0 failed", with a message saying how
-- many failed (a text that is not a date: the one error a script can raise
-- without creating an object).
SET BAIL ON;
SELECT CAST('tavUDR-verify failed: '
            || COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'TAVUDF_VERIFY_FAILED')
                        || ' checks failed (see the FAIL lines above)',
                        'the checks did not run to the end') AS DATE)
FROM RDB$DATABASE
WHERE RDB$GET_CONTEXT('USER_SESSION', 'TAVUDF_VERIFY_FAILED') IS DISTINCT FROM '0';
-- Back to isql's defaults, for a script that runs this one with INPUT.
SET BAIL OFF;
SET HEADING ON;
