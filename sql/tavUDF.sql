/*
 * tavUDF.sql - declares the tavUDF functions (legacy external functions,
 * module tavUDF) in the current database and grants EXECUTE on them.
 *
 *   isql-fb -i tavUDF.sql 'host:/path/db.fdb' -user SYSDBA -password ...
 *
 * Run it as the database owner or an administrator (SYSDBA, or with the
 * RDB$ADMIN role).  The server must be allowed to load the module:
 * firebird.conf needs "UdfAccess = Restrict UDF" (tavUDF.so / tavUDF.dll in
 * the server's UDF directory) or "UdfAccess = Restrict /absolute/dir".
 * Check with tavUDF-verify.sql; remove with tavUDF-drop.sql.  README.md has
 * the reference of each function, the grants, upgrading and removing.
 *
 * Who may call the functions is the GRANTEE line below: PUBLIC (every user,
 * the default) or the name of an existing role, as the server stores it
 * (upper case unless it was created in double quotes).  The script grants
 * EXECUTE to it on each of its functions that nobody holds EXECUTE on yet (the
 * owner's own privilege aside), and revokes nothing: a re-run, and an
 * upgrade with a new version's script, keep the grants they find, whatever
 * this line says.  GRANT and REVOKE change them.
 *
 * The script can be run again, for an upgrade: it keeps the functions it
 * declared before in place (views, procedures, triggers, computed columns
 * and indexes that call them keep working), declares what is missing,
 * renews the comments, and grants as above.  It changes
 * nothing, and says why, when the GRANTEE is neither PUBLIC nor an existing
 * role, when it is run by neither the owner nor an administrator, or when
 * one of its names is declared otherwise.  A function of one of its names
 * is its own only where it is the legacy declaration below, on the module
 * tavUDF and exactly its entry point, with exactly its arguments and result,
 * and owned by SYSDBA, the owner of the database or a user granted
 * RDB$ADMIN in it (a function keeps its owner, who could alter it in place
 * into code that every caller runs with the caller's rights).  Any
 * other (an ordinary user's TAV_POWER on tavUDF, a PSQL function, a routine
 * of tavUDR.sql, a LIMPA_100 with a shorter result) it names with its owner,
 * to be dropped before the script runs again; it reads them and calls none.
 * Everything happens in one transaction, at the COMMIT below.
 *
 * POWER is a built-in function: the descriptor power is TAV_POWER here
 * (tavUDF-power-builtin.sql declares it as POWER, for those who want that).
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
EXECUTE BLOCK RETURNS (TAVUDF_SQL VARCHAR(300) CHARACTER SET UTF8) AS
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
    TAVUDF_SQL = 'the function ' || NAME || ' of ' || OWNER_NAME || ' takes the place of the built-in '
      || NAME || ', which this script calls: drop or rename it first';
    SUSPEND;
  END
  IF (N > 0) THEN
    REFUSED = CAST('tavUDF.sql stopped, having changed nothing: a function hides a built-in' AS DATE);
END^
SET TERM ;^
SET BAIL OFF;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDF_SQL VARCHAR(800) CHARACTER SET UTF8) AS
  DECLARE GRANTEE VARCHAR(255) CHARACTER SET UTF8 =
    'PUBLIC';  -- GRANTEE: PUBLIC (every user), or the name of an existing role
  DECLARE VERSION VARCHAR(20) = '1.5.0';  -- the version of this script and its module
  DECLARE NAME VARCHAR(63);
  DECLARE ENTRY VARCHAR(63);
  DECLARE DECLARATION VARCHAR(2000);
  DECLARE INFO VARCHAR(200);
  DECLARE GRANT_TO VARCHAR(600);
  DECLARE IS_ADMIN BOOLEAN;
  DECLARE OTHERS INTEGER = 0;
  DECLARE REFUSED DATE;
  DECLARE OWNER_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE KIND VARCHAR(20);
  DECLARE RETURN_ARGUMENT SMALLINT;
  DECLARE WHAT VARCHAR(200);
  DECLARE WHY VARCHAR(200);
  DECLARE POS SMALLINT;
  DECLARE MECHANISM SMALLINT;
  DECLARE FIELD_TYPE SMALLINT;
  DECLARE TYPE_IS VARCHAR(120);
  DECLARE ARGUMENTS VARCHAR(1500);
  DECLARE RESULT VARCHAR(200);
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
  -- A declaration as one line: its line breaks, tabs and runs of spaces
  -- one space each (so that a copy of this script with other line ends
  -- says the same).
  DECLARE FUNCTION ONE_LINE (S VARCHAR(2000)) RETURNS VARCHAR(2000) AS
  BEGIN
    S = REPLACE(REPLACE(REPLACE(S, ASCII_CHAR(13), ' '), ASCII_CHAR(10), ' '), ASCII_CHAR(9), ' ');
    WHILE (POSITION('  ' IN S) > 0) DO
      S = REPLACE(S, '  ', ' ');
    RETURN TRIM(S);
  END
  -- The functions: name, entry point, declaration, the line of its comment.
  DECLARE PROCEDURE FUNCTIONS_OF_THIS_SCRIPT RETURNS (NAME VARCHAR(63), ENTRY VARCHAR(63),
      DECLARATION VARCHAR(2000), INFO VARCHAR(200)) AS
  BEGIN
    /*
     * TAV_POWER(x, y): x raised to the power y, DOUBLE PRECISION.  x and y:
     * any numeric type (by descriptor); NULL, text and other types give
     * NULL.  Results that are not finite are refused by the server.
     */
    NAME = 'TAV_POWER'; ENTRY = 'Power';
    DECLARATION = '
DECLARE EXTERNAL FUNCTION TAV_POWER
  DOUBLE PRECISION BY DESCRIPTOR,
  DOUBLE PRECISION BY DESCRIPTOR,
  DOUBLE PRECISION BY DESCRIPTOR
  RETURNS PARAMETER 3
  ENTRY_POINT ''Power'' MODULE_NAME ''tavUDF''';
    INFO = 'x raised to the power y, any numeric types, DOUBLE PRECISION result';
    SUSPEND;
    /*
     * FDOM(ts): the first day of the month of ts, at the same time of day to
     * the millisecond.  NULL gives NULL.
     */
    NAME = 'FDOM'; ENTRY = 'FDOM';
    DECLARATION = '
DECLARE EXTERNAL FUNCTION FDOM
  TIMESTAMP NULL
  RETURNS TIMESTAMP
  ENTRY_POINT ''FDOM'' MODULE_NAME ''tavUDF''';
    INFO = 'the first day of the month of a TIMESTAMP, same time of day to the millisecond';
    SUSPEND;
    /*
     * LIMPA(s): s with every byte dropped that is not an ASCII letter or
     * digit.  At most 32,767 bytes; stops at a NUL byte; NULL gives ''.
     */
    NAME = 'LIMPA'; ENTRY = 'Limpa';
    DECLARATION = '
DECLARE EXTERNAL FUNCTION LIMPA
  CSTRING(32767) CHARACTER SET NONE NULL,
  CSTRING(32767) CHARACTER SET NONE
  RETURNS PARAMETER 2
  ENTRY_POINT ''Limpa'' MODULE_NAME ''tavUDF''';
    INFO = 'the string without every byte that is not an ASCII letter or digit';
    SUSPEND;
    /*
     * LIMPA_100(s): LIMPA for up to 100 bytes, short enough for an index key:
     *   CREATE INDEX PEOPLE_DOC ON PEOPLE COMPUTED BY (LIMPA_100(DOC));
     */
    NAME = 'LIMPA_100'; ENTRY = 'Limpa';
    DECLARATION = '
DECLARE EXTERNAL FUNCTION LIMPA_100
  CSTRING(100) CHARACTER SET NONE NULL,
  CSTRING(100) CHARACTER SET NONE
  RETURNS PARAMETER 2
  ENTRY_POINT ''Limpa'' MODULE_NAME ''tavUDF''';
    INFO = 'LIMPA for strings of up to 100 bytes (index keys)';
    SUSPEND;
    /*
     * STRBLOB(s): a binary BLOB holding the bytes of s (at most 32,767; stops
     * at a NUL byte); NULL gives an empty blob.  For a text blob:
     *   CAST(STRBLOB(s) AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8)
     */
    NAME = 'STRBLOB'; ENTRY = 'StrBlob';
    DECLARATION = '
DECLARE EXTERNAL FUNCTION STRBLOB
  CSTRING(32767) CHARACTER SET NONE,
  BLOB
  RETURNS PARAMETER 2
  ENTRY_POINT ''StrBlob'' MODULE_NAME ''tavUDF''';
    INFO = 'a BLOB holding the bytes of the string';
    SUSPEND;
  END
BEGIN
  GRANTEE = TRIM(TRAILING FROM GRANTEE);
  IF (UPPER(GRANTEE) = 'PUBLIC') THEN
    GRANT_TO = 'PUBLIC';
  ELSE IF (EXISTS (SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = :GRANTEE)) THEN
    GRANT_TO = 'ROLE "' || REPLACE(GRANTEE, '"', '""') || '"';
  ELSE
  BEGIN
    TAVUDF_SQL = 'GRANTEE ' || GRANTEE
      || ': no such role (roles: SELECT RDB$ROLE_NAME FROM RDB$ROLES)';
    SUSPEND;
    REFUSED = CAST('tavUDF.sql changed nothing: the GRANTEE is neither PUBLIC nor '
                   || 'an existing role' AS DATE);
  END
  -- The owner or an administrator: SYSDBA, ROLE RDB$ADMIN, or on Firebird 4
  -- and later RDB$ADMIN as a default role.
  IS_ADMIN = CURRENT_USER IN ('SYSDBA', (SELECT TRIM(TRAILING FROM MON$OWNER) FROM MON$DATABASE))
             OR CURRENT_ROLE = 'RDB$ADMIN';
  IF (NOT IS_ADMIN) THEN
  BEGIN
    EXECUTE STATEMENT 'SELECT RDB$ROLE_IN_USE(''RDB$ADMIN'') FROM RDB$DATABASE' INTO IS_ADMIN;
    WHEN ANY DO IS_ADMIN = FALSE;
  END
  IF (NOT IS_ADMIN) THEN
  BEGIN
    TAVUDF_SQL = 'Run it as the owner of the database, as SYSDBA or with ROLE RDB$ADMIN.';
    SUSPEND;
    -- (cut to the 102 characters the error can carry)
    REFUSED = CAST(SUBSTRING('tavUDF.sql changed nothing: ' || CURRENT_USER
                             || ' is neither the owner of the database nor an administrator'
                             FROM 1 FOR 102) AS DATE);
  END

  /*
   * A function of one of these names is this script's own, and kept in
   * place, only where it is what this script declares: a legacy function
   * on the module tavUDF (tavUDF, tavUDF.so or tavUDF.dll, in the server's
   * directory or a path; ALTER EXTERNAL FUNCTION makes it tavUDF, which
   * changes only module and entry point: its arguments and everything
   * compiled against it stay) and on exactly its entry point, with exactly
   * the arguments and result of its declaration above (the module reads
   * and writes memory as the declaration says), and owned by SYSDBA, the
   * owner of the database or a user granted RDB$ADMIN in it (a function
   * keeps its owner, who could alter it in place, ALTER FUNCTION, into a
   * PSQL function or a routine that every DBA and application calling it
   * would run with their rights).  Anything else of these names stops the
   * script before it changes anything, naming the function, its owner and
   * what it is.  This reads the catalogue only: it calls no function of the
   * database.
   */
  FOR SELECT NAME, ENTRY, DECLARATION FROM FUNCTIONS_OF_THIS_SCRIPT INTO NAME, ENTRY, DECLARATION DO
    FOR SELECT TRIM(TRAILING FROM RDB$OWNER_NAME), RDB$RETURN_ARGUMENT,
               CASE
                 WHEN RDB$LEGACY_FLAG IS DISTINCT FROM 1 THEN
                   IIF(RDB$ENGINE_NAME IS NULL, 'PSQL', 'routine')
                 WHEN RDB$MODULE_NAME IS NULL OR UPPER(TRIM(TRAILING FROM RDB$MODULE_NAME))
                      NOT SIMILAR TO '(%[/\])?TAVUDF(.SO|.DLL)?' THEN 'module'
                 WHEN TRIM(TRAILING FROM RDB$ENTRYPOINT) IS DISTINCT FROM :ENTRY THEN 'entry'
                 ELSE 'legacy'
               END
        FROM RDB$FUNCTIONS
        WHERE RDB$FUNCTION_NAME = :NAME AND RDB$PACKAGE_NAME IS NULL
        INTO OWNER_NAME, RETURN_ARGUMENT, KIND
    DO
    BEGIN
      WHAT = DECODE(KIND, 'PSQL', 'a PSQL function', 'routine', 'a routine (e.g. of tavUDR.sql)',
                    'module', 'a legacy function of another module',
                    'entry', 'a legacy function on another entry point than ' || ENTRY,
                    'a legacy function on ' || ENTRY || ' of tavUDF');
      WHY = NULL;
      IF (KIND = 'legacy' AND NOT TRUSTED_USER(OWNER_NAME)) THEN
        WHY = 'its owner is neither SYSDBA, the owner of the database nor a user granted RDB$ADMIN in it';
      ELSE IF (KIND = 'legacy') THEN
      BEGIN
        -- Its declaration as this script spells one, in one line (ONE_LINE),
        -- on ENTRY of tavUDF: each argument's type and how it is passed, and
        -- the result.
        ARGUMENTS = '';
        RESULT = '';
        FOR SELECT RDB$ARGUMENT_POSITION, RDB$MECHANISM, RDB$FIELD_TYPE,
                   TYPE_TEXT(RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE, RDB$FIELD_SCALE, RDB$FIELD_PRECISION,
                             RDB$FIELD_LENGTH, RDB$CHARACTER_LENGTH, RDB$CHARACTER_SET_ID)
            FROM RDB$FUNCTION_ARGUMENTS
            WHERE RDB$FUNCTION_NAME = :NAME AND RDB$PACKAGE_NAME IS NULL
            ORDER BY RDB$ARGUMENT_POSITION
            INTO POS, MECHANISM, FIELD_TYPE, TYPE_IS
        DO
        BEGIN
          TYPE_IS = TYPE_IS || DECODE(MECHANISM, 0, ' BY VALUE', 2, ' BY DESCRIPTOR', 4, ' BY SCALAR_ARRAY',
                                      5, ' NULL', -1, ' FREE_IT',
                                      IIF(MECHANISM = IIF(FIELD_TYPE = 261, 3, 1), '',
                                          ' MECHANISM ' || COALESCE(MECHANISM, -9)));
          IF (POS = 0 AND RETURN_ARGUMENT = 0) THEN
            RESULT = TYPE_IS;
          ELSE
            ARGUMENTS = ARGUMENTS || IIF(ARGUMENTS = '', '', ',') || ' ' || TYPE_IS;
        END
        IF (ONE_LINE('DECLARE EXTERNAL FUNCTION ' || NAME || ARGUMENTS || ' RETURNS '
                     || IIF(RETURN_ARGUMENT > 0, 'PARAMETER ' || RETURN_ARGUMENT, RESULT)
                     || ' ENTRY_POINT ''' || ENTRY || ''' MODULE_NAME ''tavUDF''')
            IS DISTINCT FROM ONE_LINE(DECLARATION)) THEN
          WHY = 'its arguments or result are not those that tavUDF.sql declares';
      END
      IF (KIND <> 'legacy' OR WHY IS NOT NULL) THEN
      BEGIN
        OTHERS = OTHERS + 1;
        TAVUDF_SQL = 'declared otherwise, left alone: ' || NAME || ' of ' || SHOWN(OWNER_NAME) || ', '
          || WHAT || COALESCE(': ' || WHY, '');
        SUSPEND;
      END
    END
  IF (OTHERS > 0) THEN
  BEGIN
    TAVUDF_SQL = 'Drop those (tavUDR-drop.sql drops the routines of tavUDR.sql), or have their owners '
      || 'drop them, then run tavUDF.sql again.';
    SUSPEND;
    REFUSED = CAST('tavUDF.sql changed nothing: ' || OTHERS || ' of its names declared otherwise'
                   AS DATE);
  END

  -- The changes.  No row is sent after the first of them: should one fail,
  -- the server then undoes them all.
  FOR SELECT NAME, ENTRY, DECLARATION, INFO FROM FUNCTIONS_OF_THIS_SCRIPT
      INTO NAME, ENTRY, DECLARATION, INFO
  DO
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$FUNCTIONS
                    WHERE RDB$FUNCTION_NAME = :NAME AND RDB$PACKAGE_NAME IS NULL)) THEN
      EXECUTE STATEMENT DECLARATION;
    ELSE IF (EXISTS (SELECT 1 FROM RDB$FUNCTIONS
                     WHERE RDB$FUNCTION_NAME = :NAME AND RDB$PACKAGE_NAME IS NULL
                       AND RDB$MODULE_NAME IS DISTINCT FROM 'tavUDF')) THEN
      EXECUTE STATEMENT 'ALTER EXTERNAL FUNCTION ' || NAME
                        || ' ENTRY_POINT ''' || ENTRY || ''' MODULE_NAME ''tavUDF''';
    EXECUTE STATEMENT 'COMMENT ON FUNCTION ' || NAME || ' IS '''
                      || REPLACE('tavUDF ' || VERSION || ': ' || INFO, '''', '''''') || '''';
    -- EXECUTE for the GRANTEE on a function that nobody holds it on yet (its
    -- owner's own privilege aside): a re-run keeps the grants it finds.
    IF (NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES
                    WHERE RDB$RELATION_NAME = :NAME AND RDB$OBJECT_TYPE = 15
                      AND RDB$PRIVILEGE = 'X' AND RDB$GRANTOR IS DISTINCT FROM RDB$USER)) THEN
      EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION ' || NAME || ' TO ' || GRANT_TO;
  END
END^
SET TERM ;^
COMMIT;
-- This file is made from sql-source/tavUDF.sql.in (cmake -P sql-source/make-scripts.cmake):
-- edit that, then make it again.
