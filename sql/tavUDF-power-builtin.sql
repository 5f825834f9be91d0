/*
 * tavUDF-power-builtin.sql - opt-in: declares the descriptor power of the
 * legacy module under the name POWER, and grants EXECUTE on it.
 *
 * This REPLACES the server's built-in POWER in this database, for every
 * statement, view, procedure and trigger compiled from then on (objects
 * that already exist keep the built-in until they are altered or
 * recreated): POWER('abc', 2) then gives NULL instead of a conversion
 * error, and NaN or infinite results are refused with "Invalid floating
 * point value returned by UDF".  Every user who calls POWER then needs
 * EXECUTE on it: the GRANTEE line below (PUBLIC, the default, or the name of
 * an existing role) gets it where nobody holds it yet (a re-run keeps the
 * grants it finds).  Run it as the database owner or an administrator; it
 * can be run again (the declaration is kept in place).
 *
 * tavUDF-drop.sql removes it with the other functions (and refuses while
 * an object compiled after this script calls it: alter or drop those
 * objects first; recreated afterwards, they call the built-in again).
 * tavUDR-move.sql moves it to the routine with the others.
 */
-- Connected?  Without a database isql reports each statement and then
-- exits with status 0, as if the script had done its work: this stops it
-- there with a non-zero status.
SET BAIL ON;
SET TERM ^;
EXECUTE BLOCK AS BEGIN END^
SET TERM ;^
SET BAIL OFF;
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
EXECUTE BLOCK RETURNS (TAVUDF_POWER_BUILTIN_SQL VARCHAR(300) CHARACTER SET UTF8) AS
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
    TAVUDF_POWER_BUILTIN_SQL = 'the function ' || NAME || ' of ' || OWNER_NAME || ' takes the place of the built-in '
      || NAME || ', which this script calls: drop or rename it first';
    SUSPEND;
  END
  IF (N > 0) THEN
    REFUSED = CAST('tavUDF-power-builtin.sql stopped, having changed nothing: a function hides a built-in' AS DATE);
END^
SET TERM ;^
SET BAIL OFF;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDF_POWER_BUILTIN_SQL VARCHAR(400)) AS
  DECLARE GRANTEE VARCHAR(255) CHARACTER SET UTF8 =
    'PUBLIC';  -- GRANTEE: PUBLIC (every user), or the name of an existing role
  DECLARE VERSION VARCHAR(20) = '1.5.0';  -- the version of this script and its module
  DECLARE GRANT_TO VARCHAR(600);
  DECLARE NAME VARCHAR(63);
  DECLARE IS_ADMIN BOOLEAN;
  DECLARE REFUSED DATE;
BEGIN
  GRANTEE = TRIM(TRAILING FROM GRANTEE);
  IF (UPPER(GRANTEE) = 'PUBLIC') THEN
    GRANT_TO = 'PUBLIC';
  ELSE IF (EXISTS (SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = :GRANTEE)) THEN
    GRANT_TO = 'ROLE "' || REPLACE(GRANTEE, '"', '""') || '"';
  ELSE
  BEGIN
    TAVUDF_POWER_BUILTIN_SQL = 'GRANTEE ' || GRANTEE
      || ': no such role (roles: SELECT RDB$ROLE_NAME FROM RDB$ROLES)';
    SUSPEND;
    REFUSED = CAST('tavUDF-power-builtin.sql changed nothing: the GRANTEE is neither PUBLIC nor '
                   || 'an existing role' AS DATE);
  END
  IS_ADMIN = CURRENT_USER IN ('SYSDBA', (SELECT TRIM(TRAILING FROM MON$OWNER) FROM MON$DATABASE))
             OR CURRENT_ROLE = 'RDB$ADMIN';
  IF (NOT IS_ADMIN) THEN
  BEGIN
    EXECUTE STATEMENT 'SELECT RDB$ROLE_IN_USE(''RDB$ADMIN'') FROM RDB$DATABASE' INTO IS_ADMIN;
    WHEN ANY DO IS_ADMIN = FALSE;
  END
  IF (NOT IS_ADMIN) THEN
  BEGIN
    TAVUDF_POWER_BUILTIN_SQL = 'Run it as the owner of the database, as SYSDBA or with ROLE RDB$ADMIN.';
    SUSPEND;
    -- (cut to the 102 characters the error can carry)
    REFUSED = CAST(SUBSTRING('tavUDF-power-builtin.sql changed nothing: ' || CURRENT_USER
                             || ' is neither the owner of the database nor an administrator'
                             FROM 1 FOR 102) AS DATE);
  END

  IF (EXISTS (SELECT 1 FROM RDB$FUNCTIONS
              WHERE RDB$FUNCTION_NAME = 'POWER' AND RDB$PACKAGE_NAME IS NULL
                AND NOT (RDB$LEGACY_FLAG = 1 AND TRIM(TRAILING FROM RDB$ENTRYPOINT) = 'Power'
                         AND UPPER(RDB$MODULE_NAME) CONTAINING 'TAVUDF'))) THEN
  BEGIN
    TAVUDF_POWER_BUILTIN_SQL = 'declared otherwise, left alone: POWER';
    SUSPEND;
    REFUSED = CAST('tavUDF-power-builtin.sql changed nothing: POWER is declared otherwise'
                   AS DATE);
  END
  IF (NOT EXISTS (SELECT 1 FROM RDB$FUNCTIONS
                  WHERE RDB$FUNCTION_NAME = 'POWER' AND RDB$PACKAGE_NAME IS NULL)) THEN
    EXECUTE STATEMENT '
DECLARE EXTERNAL FUNCTION POWER
  DOUBLE PRECISION BY DESCRIPTOR,
  DOUBLE PRECISION BY DESCRIPTOR,
  DOUBLE PRECISION BY DESCRIPTOR
  RETURNS PARAMETER 3
  ENTRY_POINT ''Power'' MODULE_NAME ''tavUDF''';
  ELSE IF (EXISTS (SELECT 1 FROM RDB$FUNCTIONS
                   WHERE RDB$FUNCTION_NAME = 'POWER' AND RDB$PACKAGE_NAME IS NULL
                     AND RDB$MODULE_NAME IS DISTINCT FROM 'tavUDF')) THEN
    EXECUTE STATEMENT 'ALTER EXTERNAL FUNCTION POWER ENTRY_POINT ''Power'' MODULE_NAME ''tavUDF''';
  EXECUTE STATEMENT 'COMMENT ON FUNCTION POWER IS ''tavUDF ' || VERSION
                    || ': x raised to the power y, any numeric types, in place of the built-in POWER''';
  NAME = 'POWER';
    -- EXECUTE for the GRANTEE on a function that nobody holds it on yet (its
    -- owner's own privilege aside): a re-run keeps the grants it finds.
    IF (NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES
                    WHERE RDB$RELATION_NAME = :NAME AND RDB$OBJECT_TYPE = 15
                      AND RDB$PRIVILEGE = 'X' AND RDB$GRANTOR IS DISTINCT FROM RDB$USER)) THEN
      EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION ' || NAME || ' TO ' || GRANT_TO;
END^
SET TERM ;^
COMMIT;
-- This file is made from sql-source/tavUDF-power-builtin.sql.in (cmake -P sql-source/make-scripts.cmake):
-- edit that, then make it again.
