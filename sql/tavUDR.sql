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
 * function of one of its names is its own only where it is a UDR routine
 * on exactly the entry point below (tavUDR!Power, ...), with the types
 * below and no domain of anyone's nor TYPE OF, and owned by SYSDBA, the
 * owner of the database or a user granted RDB$ADMIN in it: CREATE OR ALTER
 * keeps a function's owner, who could then alter it into code that every
 * caller runs with the caller's rights.  Any other (an ordinary user's
 * routine on tavUDR!Power, a PSQL function, a routine whose argument is of
 * a domain) it names with its owner, to be dropped before the script runs
 * again; it reads them and calls none.  A database that holds the legacy
 * functions of tavUDF.sql moves to the routines with tavUDR-move.sql,
 * which this script points to.
 *
 * It warns when an expression index may call a routine while the
 * database's garbage collector can run in the background: Firebird's
 * SuperServer then crashes when it collects old versions of that table's
 * rows (its tracker's issue 6843).  Give the database GCPolicy = cooperative
 * in the server's databases.conf (README.md, "The garbage collector").  The
 * routines are then declared all the same, but the script ends with an
 * error (a non-zero exit status) so that a deployment notices.  And
 * it installs the index guard, TAV_INDEX_GUARD, a DDL trigger that refuses
 * such an index from then on, whoever makes it.
 *
 * It stops before it changes anything where a function of the database
 * takes the place of a built-in it calls (REPLACE, ...).
 *
 * Everything it changes is committed at once, at the COMMIT after the
 * grants: a script that stops or is stopped before then changes nothing
 * (its last part, after that COMMIT, only reads).
 *
 * POWER is a built-in function; the routine is TAV_POWER so as not to
 * replace it.
 *
 * Its parts, each from a line "-- == N. ...":
 *   1. Built-in functions that a declaration hides
 *   2. The GRANTEE
 *   3. Names declared otherwise
 *   4. Who runs it
 *   5. The routines
 *   6. The index guard
 *   7. The version stamps and the grants, then the COMMIT
 *   8. The index guard's first look
 *   9. The garbage collector and the indexes over routines (reads only)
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
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(300) CHARACTER SET UTF8) AS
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
    TAVUDR_SQL = 'the function ' || NAME || ' of ' || OWNER_NAME || ' takes the place of the built-in '
      || NAME || ', which this script calls: drop or rename it first';
    SUSPEND;
  END
  IF (N > 0) THEN
    REFUSED = CAST('tavUDR.sql stopped, having changed nothing: a function hides a built-in' AS DATE);
END^
SET TERM ;^
SET BAIL OFF;
SET BAIL ON;
SET AUTODDL OFF;
-- == 2. The GRANTEE
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(400)) AS
  DECLARE GRANTEE VARCHAR(255) CHARACTER SET UTF8 =
    'PUBLIC';  -- GRANTEE: PUBLIC (every user), or the name of an existing role
  DECLARE VERSION VARCHAR(20) = '1.5.0';  -- the version of this script and its module
  DECLARE GRANT_TO VARCHAR(600);
  DECLARE DONE INTEGER;
  DECLARE REFUSED DATE;
BEGIN
  GRANTEE = TRIM(TRAILING FROM GRANTEE);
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

-- == 3. Names declared otherwise
/*
 * A function of one of the names of this script is its own, and is
 * declared again in place, only where it is what this script declares:
 *   - a UDR routine on exactly its entry point (tavUDR!Power, ...);
 *   - its owner one whose code this script may run (SYSDBA, the owner of
 *     the database, a user granted RDB$ADMIN in it): CREATE OR ALTER keeps
 *     the owner, who could alter it afterwards into code that every DBA and
 *     application calling it runs with their rights;
 *   - each argument and the result of the type declared below, none of a
 *     domain (a domain's CHECK is code, run with the rights of whoever
 *     passes a value; one without a CHECK can be given one) nor TYPE OF a
 *     domain or a column.  The server gives each argument declared with a
 *     plain type a domain of its own, named RDB$ and a number, without a
 *     CHECK; CREATE DOMAIN refuses every name that begins with RDB$ (3.0
 *     to 6.0), so that "rdb$12" or " RDB$7" is somebody's domain, not one
 *     of those.
 * Anything else of these names stops the script before it changes
 * anything, naming the function, its owner and what it is: the legacy
 * functions of tavUDF.sql (of such an owner) move with tavUDR-move.sql, in
 * one transaction that also rebuilds their indexes; anything else is left
 * to its owner.
 * This block reads the catalogue only: it calls no function of the
 * database and casts nothing to their types.
 */
SET BAIL ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(800) CHARACTER SET UTF8) AS
  DECLARE NAME VARCHAR(63);
  DECLARE ENTRY VARCHAR(63);
  DECLARE KIND VARCHAR(20);
  DECLARE OWNER_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE WHAT VARCHAR(200) CHARACTER SET UTF8;
  DECLARE WHY VARCHAR(500) CHARACTER SET UTF8;
  DECLARE ARGUMENT VARCHAR(150) CHARACTER SET UTF8;
  DECLARE POS SMALLINT;
  DECLARE ARGUMENT_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE SOURCE VARCHAR(63) CHARACTER SET UTF8;
  DECLARE TYPE_OF SMALLINT;
  DECLARE TABLE_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE COLUMN_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE WANTED VARCHAR(120) CHARACTER SET UTF8;
  DECLARE FOUND VARCHAR(120) CHARACTER SET UTF8;
  DECLARE ARGUMENTS INTEGER;
  DECLARE DECLARED INTEGER;
  DECLARE OTHERS INTEGER = 0;
  DECLARE LEGACIES INTEGER = 0;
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
  -- A type as a declaration spells it, from the columns that describe it
  -- in RDB$FIELDS (a routine's argument: its domain) or in
  -- RDB$FUNCTION_ARGUMENTS (a legacy function's argument): 'DOUBLE
  -- PRECISION', 'NUMERIC(18,4)', 'TIMESTAMP', 'BLOB', 'BLOB SUB_TYPE TEXT',
  -- 'VARCHAR(100) CHARACTER SET NONE' (a string's and a text blob's
  -- character set where the row names one).  Two types that differ in any
  -- of these columns are two texts; one that no script declares may read
  -- 'type N'.  It reads the catalogue only: no value is cast to the type.
  DECLARE FUNCTION TYPE_TEXT (T SMALLINT, SUB SMALLINT, SCALE SMALLINT, PREC SMALLINT,
                              LEN INTEGER, CHARS INTEGER, CS SMALLINT)
    RETURNS VARCHAR(120) CHARACTER SET UTF8
  AS
    DECLARE S VARCHAR(120) CHARACTER SET UTF8;
  BEGIN
    IF (T IN (7, 8, 16, 26) AND (COALESCE(SUB, 0) <> 0 OR COALESCE(SCALE, 0) <> 0)) THEN
      RETURN IIF(SUB = 2, 'DECIMAL(', 'NUMERIC(') || COALESCE(PREC, 0) || ',' || (0 - COALESCE(SCALE, 0))
        || ')' || IIF(COALESCE(SUB, 0) IN (0, 1, 2), '', ' SUB_TYPE ' || SUB);
    S = DECODE(T, 7, 'SMALLINT', 8, 'INTEGER', 16, 'BIGINT', 26, 'INT128', 10, 'FLOAT',
               27, 'DOUBLE PRECISION', 24, 'DECFLOAT(16)', 25, 'DECFLOAT(34)', 23, 'BOOLEAN',
               12, 'DATE', 13, 'TIME', 28, 'TIME WITH TIME ZONE', 35, 'TIMESTAMP',
               29, 'TIMESTAMP WITH TIME ZONE',
               14, 'CHAR(' || COALESCE(CHARS, LEN) || ')',
               37, 'VARCHAR(' || COALESCE(CHARS, LEN) || ')',
               40, 'CSTRING(' || COALESCE(CHARS, LEN) || ')',
               261, DECODE(COALESCE(SUB, 0), 0, 'BLOB', 1, 'BLOB SUB_TYPE TEXT', 'BLOB SUB_TYPE ' || SUB),
               'type ' || COALESCE(T, 0));
    IF (COALESCE(SCALE, 0) <> 0) THEN
      S = S || ' SCALE ' || SCALE;
    IF (CS IS NOT NULL AND (T IN (14, 37, 40) OR (T = 261 AND SUB = 1))) THEN
      S = S || ' CHARACTER SET ' || COALESCE((SELECT TRIM(TRAILING FROM RDB$CHARACTER_SET_NAME)
                                              FROM RDB$CHARACTER_SETS
                                              WHERE RDB$CHARACTER_SET_ID = :CS), CS);
    RETURN S;
  END
  -- The types of udr-routines.sql.in, as TYPE_TEXT spells them: argument P
  -- of the routine N (0: its result); NULL past the last.  A string type
  -- declared without a character set is in the database's default one,
  -- whichever that is (DECLARED_AS).
  DECLARE FUNCTION DECLARED_TYPE (N VARCHAR(63), P SMALLINT) RETURNS VARCHAR(120) AS
  BEGIN
    RETURN DECODE(N || ' ' || P,
      'TAV_POWER 0', 'DOUBLE PRECISION', 'TAV_POWER 1', 'DOUBLE PRECISION',
      'TAV_POWER 2', 'DOUBLE PRECISION',
      'TAV_POWER_N18_4 0', 'DOUBLE PRECISION', 'TAV_POWER_N18_4 1', 'NUMERIC(18,4)',
      'TAV_POWER_N18_4 2', 'DOUBLE PRECISION',
      'FDOM 0', 'TIMESTAMP', 'FDOM 1', 'TIMESTAMP',
      'LIMPA 0', 'VARCHAR(32765) CHARACTER SET NONE', 'LIMPA 1', 'VARCHAR(32765) CHARACTER SET NONE',
      'LIMPA_100 0', 'VARCHAR(100) CHARACTER SET NONE', 'LIMPA_100 1', 'VARCHAR(100) CHARACTER SET NONE',
      'STRBLOB 0', 'BLOB SUB_TYPE TEXT', 'STRBLOB 1', 'VARCHAR(8191)',
      'TAV_VERSION 0', 'VARCHAR(32) CHARACTER SET ASCII');
  END
  -- Whether the type FOUND (with its character set) is the type WANTED.
  DECLARE FUNCTION DECLARED_AS (FOUND VARCHAR(120) CHARACTER SET UTF8,
                                WANTED VARCHAR(120) CHARACTER SET UTF8) RETURNS BOOLEAN AS
  BEGIN
    RETURN FOUND = WANTED
      OR (WANTED NOT CONTAINING ' CHARACTER SET ' AND FOUND STARTING WITH WANTED || ' CHARACTER SET ');
  END
BEGIN
  FOR SELECT TRIM(TRAILING FROM F.RDB$FUNCTION_NAME), R.E, TRIM(TRAILING FROM F.RDB$OWNER_NAME),
             CASE
               WHEN F.RDB$LEGACY_FLAG = 1 THEN
                 IIF(UPPER(TRIM(TRAILING FROM F.RDB$MODULE_NAME)) SIMILAR TO '(%[/\])?TAVUDF(.SO|.DLL)?',
                     'tavUDF', 'legacy')
               WHEN F.RDB$ENGINE_NAME IS NULL THEN 'PSQL'
               WHEN TRIM(TRAILING FROM F.RDB$ENGINE_NAME) IS DISTINCT FROM 'UDR' THEN 'engine'
               WHEN TRIM(TRAILING FROM F.RDB$ENTRYPOINT) IS DISTINCT FROM 'tavUDR!' || R.E THEN 'entry'
               ELSE 'routine'
             END
      FROM (
        SELECT CAST('TAV_POWER' AS VARCHAR(63)) AS N, CAST('Power' AS VARCHAR(63)) AS E FROM RDB$DATABASE
        UNION ALL SELECT 'TAV_POWER_N18_4', 'Power' FROM RDB$DATABASE
        UNION ALL SELECT 'FDOM', 'FDOM' FROM RDB$DATABASE
        UNION ALL SELECT 'LIMPA', 'Limpa' FROM RDB$DATABASE
        UNION ALL SELECT 'LIMPA_100', 'Limpa' FROM RDB$DATABASE
        UNION ALL SELECT 'STRBLOB', 'StrBlob' FROM RDB$DATABASE
        UNION ALL SELECT 'TAV_VERSION', 'Version' FROM RDB$DATABASE
      ) R
      JOIN RDB$FUNCTIONS F ON F.RDB$FUNCTION_NAME = R.N AND F.RDB$PACKAGE_NAME IS NULL
      ORDER BY 1
      INTO NAME, ENTRY, OWNER_NAME, KIND
  DO
  BEGIN
    WHAT = DECODE(KIND, 'tavUDF', 'a legacy function on the module tavUDF',
                  'legacy', 'a legacy function of another module',
                  'PSQL', 'a PSQL function',
                  'engine', 'a routine of another engine than UDR',
                  'entry', 'a UDR routine on another entry point than tavUDR!' || ENTRY,
                  'a routine on tavUDR!' || ENTRY);
    WHY = NULL;
    IF (KIND IN ('tavUDF', 'routine') AND NOT TRUSTED_USER(OWNER_NAME)) THEN
      WHY = 'its owner is neither SYSDBA, the owner of the database nor a user granted RDB$ADMIN in it';
    IF (KIND = 'routine' AND WHY IS NULL) THEN
    BEGIN
      -- Each argument, and the result, as declared: no domain, no TYPE OF.
      ARGUMENTS = 0;
      FOR SELECT RDB$ARGUMENT_POSITION, TRIM(TRAILING FROM RDB$ARGUMENT_NAME),
                 TRIM(TRAILING FROM RDB$FIELD_SOURCE), COALESCE(RDB$ARGUMENT_MECHANISM, 0),
                 TRIM(TRAILING FROM RDB$RELATION_NAME), TRIM(TRAILING FROM RDB$FIELD_NAME)
          FROM RDB$FUNCTION_ARGUMENTS
          WHERE RDB$FUNCTION_NAME = :NAME AND RDB$PACKAGE_NAME IS NULL
          ORDER BY RDB$ARGUMENT_POSITION
          INTO POS, ARGUMENT_NAME, SOURCE, TYPE_OF, TABLE_NAME, COLUMN_NAME
      DO
      BEGIN
        ARGUMENTS = ARGUMENTS + 1;
        -- (not in an IIF: Firebird 4 and 5 cut a sub-function's result there)
        IF (POS = 0) THEN
          ARGUMENT = 'its result';
        ELSE
          ARGUMENT = 'its argument ' || SHOWN(ARGUMENT_NAME);
        WANTED = DECLARED_TYPE(NAME, POS);
        IF (WANTED IS NULL) THEN
          WHY = ARGUMENT || ' is one more than tavUDR.sql declares';
        ELSE IF (TABLE_NAME IS NOT NULL) THEN
          WHY = ARGUMENT || ' is TYPE OF COLUMN ' || SHOWN(TABLE_NAME) || '.' || SHOWN(COLUMN_NAME);
        ELSE IF (TYPE_OF <> 0) THEN
          WHY = ARGUMENT || ' is TYPE OF the domain ' || SHOWN(SOURCE);
        ELSE IF (SOURCE IS NULL OR SOURCE NOT SIMILAR TO 'RDB[$][0-9]+'
                 OR EXISTS (SELECT 1 FROM RDB$FIELDS
                            WHERE RDB$FIELD_NAME = :SOURCE AND RDB$VALIDATION_BLR IS NOT NULL)
                 OR NOT EXISTS (SELECT 1 FROM RDB$FIELDS WHERE RDB$FIELD_NAME = :SOURCE)) THEN
          WHY = ARGUMENT || ' is of the domain ' || SHOWN(SOURCE);
        ELSE
          FOR SELECT TYPE_TEXT(RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE, RDB$FIELD_SCALE, RDB$FIELD_PRECISION,
                               RDB$FIELD_LENGTH, RDB$CHARACTER_LENGTH, RDB$CHARACTER_SET_ID)
              FROM RDB$FIELDS WHERE RDB$FIELD_NAME = :SOURCE
              INTO FOUND
          DO
            IF (WHY IS NULL AND NOT DECLARED_AS(FOUND, WANTED)) THEN
              WHY = ARGUMENT || ' is ' || FOUND || ', not ' || WANTED;
        IF (WHY IS NOT NULL) THEN
          LEAVE;  -- the first reason is enough
      END
      DECLARED = 0;
      WHILE (DECLARED_TYPE(NAME, DECLARED) IS NOT NULL) DO
        DECLARED = DECLARED + 1;
      IF (WHY IS NULL AND ARGUMENTS < DECLARED) THEN
        WHY = 'it takes ' || (ARGUMENTS - 1) || ' arguments, not ' || (DECLARED - 1);
    END
    IF (KIND = 'tavUDF' AND WHY IS NULL) THEN
    BEGIN
      LEGACIES = LEGACIES + 1;
      TAVUDR_SQL = 'a legacy function of tavUDF.sql: ' || NAME;
      SUSPEND;
    END
    ELSE IF (KIND <> 'routine' OR WHY IS NOT NULL) THEN
    BEGIN
      OTHERS = OTHERS + 1;
      TAVUDR_SQL = 'declared otherwise, left alone: ' || NAME || ' of ' || SHOWN(OWNER_NAME) || ', '
        || WHAT || COALESCE(': ' || WHY, '');
      SUSPEND;
    END
  END
  IF (LEGACIES > 0) THEN
  BEGIN
    TAVUDR_SQL = 'Move them to the routines with tavUDR-move.sql (README.md, "Moving a database").';
    SUSPEND;
  END
  IF (OTHERS > 0) THEN
  BEGIN
    TAVUDR_SQL = 'Drop those (DROP FUNCTION), or have their owners drop them, then run tavUDR.sql '
      || 'again: it declares them anew.';
    SUSPEND;
  END
  IF (LEGACIES > 0) THEN
    REFUSED = CAST('tavUDR.sql changed nothing: the database holds the legacy functions' AS DATE);
  IF (OTHERS > 0) THEN
    REFUSED = CAST('tavUDR.sql changed nothing: a name is declared otherwise' AS DATE);
END^
SET TERM ;^

-- == 4. Who runs it
/*
 * Who runs it.  The owner of the database or an administrator: SYSDBA, ROLE
 * RDB$ADMIN, or on Firebird 4 and later RDB$ADMIN as a default role.
 */
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(400)) AS
  DECLARE IS_ADMIN BOOLEAN;
  DECLARE REFUSED DATE;
BEGIN
  IS_ADMIN = CURRENT_USER IN ('SYSDBA', (SELECT TRIM(TRAILING FROM MON$OWNER) FROM MON$DATABASE))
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
    -- (cut to the 102 characters the error can carry)
    REFUSED = CAST(SUBSTRING('tavUDR.sql changed nothing: ' || CURRENT_USER
                             || ' is neither the owner of the database nor an administrator'
                             FROM 1 FOR 102) AS DATE);
  END
END^
SET TERM ;^

-- == 5. The routines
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

-- == 6. The index guard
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
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(300) CHARACTER SET UTF8) AS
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
      TAVUDR_SQL = 'the ' || WHAT || ' ' || NAME || ' is ' || OWNER_NAME || '''s, not the index guard''s: '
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
-- == 7. The version stamps and the grants, then the COMMIT
/*
 * The version and the grants: every routine of this script gets its comment
 * as 'tavUDR <version>: <what it does>' and EXECUTE for the GRANTEE.
 */
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE NAME VARCHAR(63);
  DECLARE INFO VARCHAR(1000) CHARACTER SET UTF8;
  DECLARE GRANT_TO VARCHAR(600);
  DECLARE VERSION VARCHAR(20);
  DECLARE DONE INTEGER;
BEGIN
  GRANT_TO = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR.sql GRANT_TO');
  VERSION = RDB$GET_CONTEXT('USER_SESSION', 'tavUDR.sql VERSION');
  IF (GRANT_TO IS NULL OR VERSION IS NULL) THEN
    DONE = CAST('tavUDR.sql: run the whole script' AS DATE);
  FOR SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME), CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 1000) AS VARCHAR(1000) CHARACTER SET UTF8)
      FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL AND RDB$ENGINE_NAME = 'UDR'
        AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!'
        AND RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100', 'STRBLOB', 'TAV_VERSION')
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
-- == 6. The index guard's first look
/*
 * The index guard accepts the indexes that may reach a routine which exist
 * now (made before it; the garbage collector's check names those that can
 * crash the server), so that they do not stop every later statement it
 * checks.  Its own transaction: should it fail, the guard still refuses
 * them all, and nothing else is changed.
 */
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE WHY VARCHAR(3000) CHARACTER SET UTF8;
BEGIN
  EXECUTE PROCEDURE TAV_INDEX_GUARD_SCAN (TRUE) RETURNING_VALUES :WHY;
END^
SET TERM ;^
COMMIT;

-- == 9. The garbage collector and the indexes over routines (reads only)
/*
 * The garbage collector.  A SuperServer whose collector runs in the
 * background (the default GCPolicy) crashes when it collects old versions
 * of rows under an expression index that calls any UDR routine: Firebird's
 * own fault (its tracker's issue 6843).  The routines are declared either
 * way; the indexes that may call one are listed with the fix.
 */
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(600) CHARACTER SET UTF8) AS
  DECLARE COLLECTOR VARCHAR(200);
  DECLARE GC_ATTACHMENTS INTEGER;
  DECLARE GC_POLICY VARCHAR(40);
  DECLARE NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE N INTEGER;
  DECLARE DONE DATE;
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
  IF (COLLECTOR IS NOT NULL) THEN
  BEGIN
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
      INTO NAME
    DO
    BEGIN
      N = N + 1;
      TAVUDR_SQL = 'WARNING: an expression index that may call a routine: ' || SHOWN(NAME);
      SUSPEND;
    END
    IF (N > 0) THEN
    BEGIN
      TAVUDR_SQL = 'WARNING: the garbage collector can run in the background (' || COLLECTOR
        || '): the server crashes when it collects rows under such an index (Firebird issue '
        || '6843). Give the database GCPolicy = cooperative in databases.conf and reopen it '
        || '(README.md, "The garbage collector").';
      SUSPEND;
      -- The routines are declared and committed; the run still fails, so
      -- that no deployment takes such a database for a finished one.
      DONE = CAST('tavUDR.sql is done, but ' || N || ' indexes can crash the server (see the '
                  || 'WARNING lines)' AS DATE);
    END
  END
END^
SET TERM ;^
COMMIT;
-- Back to isql's defaults, for a script that runs this one with INPUT.
SET AUTODDL ON;
SET BAIL OFF;
-- This file is made from sql-source/tavUDR.sql.in (cmake -P sql-source/make-scripts.cmake):
-- edit that, then make it again.
