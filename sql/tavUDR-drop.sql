/*
 * tavUDR-drop.sql - removes the routines that tavUDR.sql declared.
 *
 *   isql-fb -i tavUDR-drop.sql 'host:/path/db.fdb' -user SYSDBA -password ...
 *
 * Run it as the database owner or an administrator.  First it looks for
 * everything that uses the routines (views, procedures, triggers, check
 * constraints, computed columns, domains, expression indexes, functions and
 * packages): if anything does, it lists each and drops nothing; alter or
 * drop those first.  Otherwise it revokes EXECUTE on each routine from
 * everyone who holds it and drops it, all in one transaction.  A name that
 * is not declared is skipped, so the script can be run again; a name
 * declared otherwise (e.g. a legacy function of tavUDF.sql) is left alone,
 * and so are routines of your own on the module.  POWER is dropped too
 * where tavUDR-move.sql made it a routine (from the POWER of
 * tavUDF-power-builtin.sql): calls of POWER then reach the server's
 * built-in again.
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
EXECUTE BLOCK RETURNS (TAVUDR_DROP_SQL VARCHAR(300) CHARACTER SET UTF8) AS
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
    TAVUDR_DROP_SQL = 'the function ' || NAME || ' of ' || OWNER_NAME || ' takes the place of the built-in '
      || NAME || ', which this script calls: drop or rename it first';
    SUSPEND;
  END
  IF (N > 0) THEN
    REFUSED = CAST('tavUDR-drop.sql stopped, having changed nothing: a function hides a built-in' AS DATE);
END^
SET TERM ;^
SET BAIL OFF;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_DROP_SQL VARCHAR(600) CHARACTER SET UTF8) AS
  DECLARE IS_ADMIN BOOLEAN;
  DECLARE NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE OWNER_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE WHO VARCHAR(63) CHARACTER SET UTF8;
  DECLARE WHO_TYPE SMALLINT;
  DECLARE GRANTOR VARCHAR(63) CHARACTER SET UTF8;
  DECLARE FROM_WHO VARCHAR(140);
  DECLARE USED INTEGER = 0;
  DECLARE DROPPED VARCHAR(1000) = '';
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
    TAVUDR_DROP_SQL = 'Run it as the owner of the database, as SYSDBA or with ROLE RDB$ADMIN.';
    SUSPEND;
    -- (cut to the 102 characters the error can carry)
    REFUSED = CAST(SUBSTRING('tavUDR-drop.sql changed nothing: ' || CURRENT_USER
                             || ' is neither the owner of the database nor an administrator'
                             FROM 1 FOR 102) AS DATE);
  END

  -- Names of tavUDR.sql declared otherwise: left alone.
  FOR SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL
        AND RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100', 'STRBLOB', 'TAV_VERSION', 'POWER')
        AND (RDB$ENGINE_NAME = 'UDR' AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!') IS NOT TRUE
      ORDER BY 1
      INTO NAME
  DO
  BEGIN
    TAVUDR_DROP_SQL = 'left alone, not a routine of tavUDR.sql: ' || SHOWN(NAME);
    SUSPEND;
  END

  -- What uses them.
  FOR WITH MINE AS (
        SELECT RDB$FUNCTION_NAME AS NAME FROM RDB$FUNCTIONS
        WHERE RDB$PACKAGE_NAME IS NULL
          AND RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100', 'STRBLOB', 'TAV_VERSION', 'POWER')
          AND RDB$ENGINE_NAME = 'UDR' AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!')
      SELECT DISTINCT SHOWN(D.RDB$DEPENDED_ON_NAME) || ' is used by ' ||
        CASE D.RDB$DEPENDENT_TYPE
          WHEN 0 THEN 'TABLE ' || SHOWN(D.RDB$DEPENDENT_NAME)
          WHEN 1 THEN 'VIEW ' || SHOWN(D.RDB$DEPENDENT_NAME)
          WHEN 2 THEN COALESCE(
            -- (each subquery's text CAST: Firebird 4 sizes it too short otherwise)
            (SELECT FIRST 1 CAST('CHECK constraint ' || SHOWN(C.RDB$CONSTRAINT_NAME) || ' of TABLE '
                                 || SHOWN(R.RDB$RELATION_NAME) AS VARCHAR(300) CHARACTER SET UTF8)
             FROM RDB$CHECK_CONSTRAINTS C JOIN RDB$RELATION_CONSTRAINTS R
               ON R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME
             WHERE C.RDB$TRIGGER_NAME = D.RDB$DEPENDENT_NAME),
            'TRIGGER ' || SHOWN(D.RDB$DEPENDENT_NAME))
          WHEN 3 THEN COALESCE(
            (SELECT FIRST 1 CAST(TRIM(IIF(R.RDB$VIEW_BLR IS NULL, 'computed column', 'column')) || ' '
                                 || SHOWN(F.RDB$FIELD_NAME) || ' of '
                                 || TRIM(IIF(R.RDB$VIEW_BLR IS NULL, 'TABLE', 'VIEW')) || ' '
                                 || SHOWN(F.RDB$RELATION_NAME) AS VARCHAR(300) CHARACTER SET UTF8)
             FROM RDB$RELATION_FIELDS F JOIN RDB$RELATIONS R
               ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME
             WHERE F.RDB$FIELD_SOURCE = D.RDB$DEPENDENT_NAME),
            'DOMAIN ' || SHOWN(D.RDB$DEPENDENT_NAME))
          WHEN 4 THEN 'DOMAIN ' || SHOWN(D.RDB$DEPENDENT_NAME)
          WHEN 5 THEN 'PROCEDURE ' || SHOWN(D.RDB$DEPENDENT_NAME)
          WHEN 6 THEN 'INDEX ' || SHOWN(D.RDB$DEPENDENT_NAME) || COALESCE(' of TABLE ' ||
            (SELECT CAST(SHOWN(I.RDB$RELATION_NAME) AS VARCHAR(130) CHARACTER SET UTF8) FROM RDB$INDICES I
             WHERE I.RDB$INDEX_NAME = D.RDB$DEPENDENT_NAME), '')
          WHEN 37 THEN 'the condition of INDEX ' || SHOWN(D.RDB$DEPENDENT_NAME) || COALESCE(' of TABLE ' ||
            (SELECT CAST(SHOWN(I.RDB$RELATION_NAME) AS VARCHAR(130) CHARACTER SET UTF8) FROM RDB$INDICES I
             WHERE I.RDB$INDEX_NAME = D.RDB$DEPENDENT_NAME), '')
          WHEN 15 THEN 'FUNCTION ' || SHOWN(D.RDB$DEPENDENT_NAME)
          WHEN 18 THEN 'PACKAGE ' || SHOWN(D.RDB$DEPENDENT_NAME)
          WHEN 19 THEN 'PACKAGE BODY ' || SHOWN(D.RDB$DEPENDENT_NAME)
          ELSE SHOWN(D.RDB$DEPENDENT_NAME) || ' (object type ' || D.RDB$DEPENDENT_TYPE || ')'
        END
      FROM RDB$DEPENDENCIES D JOIN MINE M ON M.NAME = D.RDB$DEPENDED_ON_NAME
      WHERE D.RDB$DEPENDED_ON_TYPE = 15
      ORDER BY 1
      INTO TAVUDR_DROP_SQL
  DO
  BEGIN
    USED = USED + 1;
    SUSPEND;
  END
  IF (USED > 0) THEN
  BEGIN
    TAVUDR_DROP_SQL = 'Nothing was dropped: alter or drop what uses the routines first.';
    SUSPEND;
    REFUSED = CAST('tavUDR-drop.sql changed nothing: ' || USED
                   || ' uses of the routines, listed above' AS DATE);
  END

  -- Revoke, then drop; no row is sent in between.
  FOR SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME), TRIM(TRAILING FROM RDB$OWNER_NAME) FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL
        AND RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100', 'STRBLOB', 'TAV_VERSION', 'POWER')
        AND RDB$ENGINE_NAME = 'UDR' AND RDB$ENTRYPOINT STARTING WITH 'tavUDR!'
      ORDER BY 1
      INTO NAME, OWNER_NAME
  DO
  BEGIN
    FOR SELECT DISTINCT TRIM(TRAILING FROM RDB$USER), RDB$USER_TYPE, TRIM(TRAILING FROM RDB$GRANTOR) FROM RDB$USER_PRIVILEGES
        WHERE RDB$RELATION_NAME = :NAME AND RDB$OBJECT_TYPE = 15 AND RDB$PRIVILEGE = 'X'
          AND NOT (RDB$USER_TYPE = 8 AND RDB$USER = :OWNER_NAME)
        INTO WHO, WHO_TYPE, GRANTOR
    DO
    BEGIN
      FROM_WHO = CASE WHO_TYPE
                   WHEN 8 THEN IIF(WHO = 'PUBLIC', 'PUBLIC', 'USER')
                   WHEN 13 THEN 'ROLE'
                   WHEN 1 THEN 'VIEW'
                   WHEN 2 THEN 'TRIGGER'
                   WHEN 5 THEN 'PROCEDURE'
                   WHEN 15 THEN 'FUNCTION'
                   WHEN 18 THEN 'PACKAGE'
                 END;
      -- Other kinds of grantee lose the privilege with the function.
      IF (FROM_WHO IS NOT NULL) THEN
        EXECUTE STATEMENT 'REVOKE EXECUTE ON FUNCTION ' || NAME || ' FROM ' || FROM_WHO
          || IIF(FROM_WHO = 'PUBLIC', '', ' "' || REPLACE(WHO, '"', '""') || '"')
          || ' GRANTED BY "' || REPLACE(GRANTOR, '"', '""') || '"';
    END
    EXECUTE STATEMENT 'DROP FUNCTION ' || NAME;
    DROPPED = DROPPED || NAME || ' ';
  END
  -- The triggers of the index guard that tavUDR.sql installs (the rest
  -- of it after the COMMIT, below).
  FOR SELECT TRIM(TRAILING FROM RDB$TRIGGER_NAME) FROM RDB$TRIGGERS
      WHERE RDB$TRIGGER_NAME IN ('TAV_INDEX_GUARD', 'TAV_INDEX_GUARD_COMMIT') AND RDB$RELATION_NAME IS NULL
             AND RDB$TRIGGER_SOURCE CONTAINING '-- tavUDR index guard'
      ORDER BY 1
      INTO NAME
  DO
  BEGIN
    EXECUTE STATEMENT 'DROP TRIGGER ' || NAME;
    DROPPED = DROPPED || NAME || ' ';
  END
  -- The rows only now: should a change fail, the server undoes them all
  -- (it keeps what was done before a row was sent).
  WHILE (DROPPED <> '') DO
  BEGIN
    TAVUDR_DROP_SQL = 'dropped: ' || SUBSTRING(DROPPED FROM 1 FOR POSITION(' ' IN DROPPED) - 1);
    DROPPED = SUBSTRING(DROPPED FROM POSITION(' ' IN DROPPED) + 1);
    SUSPEND;
  END
END^
SET TERM ;^
COMMIT;
/*
 * The rest of the index guard, once its triggers are gone: a commit
 * trigger dropped in a transaction still fires at that transaction's
 * COMMIT, and needs its procedure and its exception then.  Should this
 * fail, what is left (the procedure, two empty tables, the exception) runs
 * for nobody; run the script again.
 */
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_DROP_SQL VARCHAR(600) CHARACTER SET UTF8) AS
  DECLARE NAME VARCHAR(63) CHARACTER SET UTF8;
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('TAV_INDEX_GUARD', 'TAV_INDEX_GUARD_COMMIT') AND RDB$RELATION_NAME IS NULL
             AND RDB$TRIGGER_SOURCE CONTAINING '-- tavUDR index guard')) THEN
    EXIT;
  IF (EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'TAV_INDEX_GUARD_SCAN'
              AND RDB$PACKAGE_NAME IS NULL AND RDB$DESCRIPTION STARTING WITH 'tavUDR index guard:')) THEN
  BEGIN
    EXECUTE STATEMENT 'DROP PROCEDURE TAV_INDEX_GUARD_SCAN';
    TAVUDR_DROP_SQL = 'dropped: TAV_INDEX_GUARD_SCAN';
    SUSPEND;
  END
END^
SET TERM ;^
-- (the tables after the procedure has gone: Firebird 3.0.7 keeps its
-- dependencies on them until the COMMIT)
COMMIT;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_DROP_SQL VARCHAR(600) CHARACTER SET UTF8) AS
  DECLARE NAME VARCHAR(63) CHARACTER SET UTF8;
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('TAV_INDEX_GUARD', 'TAV_INDEX_GUARD_COMMIT') AND RDB$RELATION_NAME IS NULL
             AND RDB$TRIGGER_SOURCE CONTAINING '-- tavUDR index guard')
      OR EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'TAV_INDEX_GUARD_SCAN'
                 AND RDB$PACKAGE_NAME IS NULL)) THEN
    EXIT;
  FOR SELECT TRIM(TRAILING FROM RDB$RELATION_NAME) FROM RDB$RELATIONS
      WHERE RDB$RELATION_NAME IN ('TAV_INDEX_GUARD_DDL', 'TAV_INDEX_GUARD_KNOWN')
        AND RDB$DESCRIPTION STARTING WITH 'tavUDR index guard:'
      ORDER BY 1
      INTO NAME
  DO
  BEGIN
    EXECUTE STATEMENT 'DROP TABLE ' || NAME;
    TAVUDR_DROP_SQL = 'dropped: ' || NAME;
    SUSPEND;
  END
  IF (EXISTS (SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'TAV_INDEX_GUARD')
      AND NOT EXISTS (SELECT 1 FROM RDB$DEPENDENCIES
                      WHERE RDB$DEPENDED_ON_NAME = 'TAV_INDEX_GUARD' AND RDB$DEPENDED_ON_TYPE = 7
                        AND RDB$DEPENDENT_NAME NOT IN ('TAV_INDEX_GUARD', 'TAV_INDEX_GUARD_COMMIT'))) THEN
  BEGIN
    EXECUTE STATEMENT 'DROP EXCEPTION TAV_INDEX_GUARD';
    TAVUDR_DROP_SQL = 'dropped: EXCEPTION:TAV_INDEX_GUARD';
    SUSPEND;
  END
END^
SET TERM ;^
COMMIT;
-- This file is made from sql-source/tavUDR-drop.sql.in and sql-source/drop-common.sql.in
-- (cmake -P sql-source/make-scripts.cmake): edit those, then make it again.
