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
 *   8. The garbage collector and the indexes over routines (reads only)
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
        AND RDB$FUNCTION_NAME IN ('ABS', 'ASCII_CHAR', 'ASCII_VAL', 'BIN_AND', 'BIN_SHR', 'LPAD',
                                  'REPLACE', 'RPAD', 'RDB$GET_CONTEXT', 'RDB$SET_CONTEXT',
                                  'RDB$ROLE_IN_USE')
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
 * Names declared otherwise stop the script before it changes anything: the
 * legacy functions of tavUDF.sql move with tavUDR-move.sql, in one
 * transaction that also rebuilds their indexes; anything else is left to
 * its owner.
 */
SET BAIL ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (TAVUDR_SQL VARCHAR(600) CHARACTER SET UTF8) AS
  DECLARE NAME VARCHAR(63);
  DECLARE OWNER_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE LEGACY INTEGER;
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
BEGIN
  FOR SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME),
             IIF(RDB$LEGACY_FLAG = 1 AND UPPER(RDB$MODULE_NAME) CONTAINING 'TAVUDF', 1, 0),
             TRIM(TRAILING FROM RDB$OWNER_NAME)
      FROM RDB$FUNCTIONS
      WHERE RDB$PACKAGE_NAME IS NULL
        AND RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100', 'STRBLOB', 'TAV_VERSION')
        AND (RDB$ENGINE_NAME IS DISTINCT FROM 'UDR'
             OR RDB$ENTRYPOINT IS NULL OR RDB$ENTRYPOINT NOT STARTING WITH 'tavUDR!')
      ORDER BY 1
      INTO NAME, LEGACY, OWNER_NAME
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
      TAVUDR_SQL = 'declared otherwise, left alone: ' || NAME || ' (owner ' || SHOWN(OWNER_NAME) || ')';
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
    REFUSED = CAST(LEFT('tavUDR.sql changed nothing: ' || CURRENT_USER
                        || ' is neither the owner of the database nor an administrator', 102) AS DATE);
  END
END^
SET TERM ;^

-- == 5. The routines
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
 * The index guard: a DDL trigger that refuses an expression index, and on
 * Firebird 5 and later a partial index, that may reach a UDR routine while
 * this database's garbage collector runs in the background, where the
 * server would crash when it collects old versions of that table's rows
 * (Firebird's issue 6843).  It fires after every CREATE INDEX and ALTER
 * INDEX, whoever runs them, and makes the statement fail with its cause and
 * the fix.  The dependencies of a new index are written only at the COMMIT,
 * so it reads the expression's and the condition's BLR: an index may reach
 * a routine where that names a function other than a legacy one, a
 * procedure, a package, a view, a computed column or a domain (code and
 * columns that an ALTER could later make reach one).  On Firebird 6 a new
 * index's row is visible only at the COMMIT: TAV_INDEX_GUARD_COMMIT checks
 * it then.  From Firebird 4 on both run with the rights of their owner (SQL
 * SECURITY DEFINER), who can tell how the collector runs; on Firebird 3 an
 * ordinary user cannot, and such an index of theirs is refused.  Neither
 * calls a function that a user could declare.  The exception
 * TAV_INDEX_GUARD carries the refusal (USAGE for PUBLIC: it is raised in
 * whoever's statement).  gbak's restore does not fire them.  The drop
 * script removes all three.
 */
CREATE OR ALTER EXCEPTION TAV_INDEX_GUARD 'tavUDR index guard: index refused';
GRANT USAGE ON EXCEPTION TAV_INDEX_GUARD TO PUBLIC;
SET TERM ^;
CREATE OR ALTER TRIGGER TAV_INDEX_GUARD ACTIVE AFTER CREATE INDEX OR ALTER INDEX POSITION 32000 AS
  -- tavUDR index guard
  DECLARE IX_SCHEMA VARCHAR(63) CHARACTER SET UTF8;
  DECLARE IX_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE WHY VARCHAR(1000) CHARACTER SET UTF8;
  DECLARE K INTEGER;

  -- Why the BLR B may reach a routine (NULL: it names nothing but columns
  -- that are not computed, built-ins, collations and character sets).  Each
  -- object is looked for as its BLR names it: a verb, the name's length in
  -- one byte, the name.  Firebird 6 names objects of another schema with
  -- blr_relation3 (148) and blr_domain_name3 (32): then any such name counts.
  DECLARE FUNCTION REACH (B VARCHAR(32000) CHARACTER SET OCTETS)
    RETURNS VARCHAR(300) CHARACTER SET UTF8
  AS
    DECLARE BYTES VARCHAR(256) CHARACTER SET OCTETS
      = x'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F808182838485868788898A8B8C8D8E8F909192939495969798999A9B9C9D9E9FA0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBFC0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDFE0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF';
    DECLARE T VARCHAR(63) CHARACTER SET UTF8;
    DECLARE W VARCHAR(20);
    DECLARE N VARCHAR(252) CHARACTER SET OCTETS;
    DECLARE P VARCHAR(252) CHARACTER SET OCTETS;
    DECLARE LN VARCHAR(1) CHARACTER SET OCTETS;
    DECLARE LP VARCHAR(1) CHARACTER SET OCTETS;
    DECLARE POS INTEGER;
    DECLARE LOOSE_REL BOOLEAN;
    DECLARE LOOSE_DOM BOOLEAN;
  BEGIN
    IF (B IS NULL) THEN
      RETURN NULL;
    LOOSE_REL = POSITION(x'94' IN B) > 0;
    LOOSE_DOM = POSITION(x'2001' IN B) > 0;
    -- Functions but the legacy ones, and procedures: blr_function (100),
    -- blr_procedure (124), blr_procedure2 (133), Firebird 6's
    -- blr_invoke_function (224) ... 3 name 255; in a package blr_function2
    -- (194), blr_procedure3 (192), blr_procedure4 (198), ... 2 package 3 name.
    FOR SELECT CAST('function' AS VARCHAR(20)), TRIM(TRAILING FROM RDB$FUNCTION_NAME),
               TRIM(TRAILING FROM RDB$PACKAGE_NAME)
        FROM RDB$FUNCTIONS WHERE COALESCE(RDB$LEGACY_FLAG, 0) = 0
        UNION ALL
        SELECT 'procedure', TRIM(TRAILING FROM RDB$PROCEDURE_NAME), TRIM(TRAILING FROM RDB$PACKAGE_NAME)
        FROM RDB$PROCEDURES
        INTO W, T, P
    DO
    BEGIN
      N = CAST(T AS VARCHAR(252) CHARACTER SET OCTETS);
      LN = SUBSTRING(BYTES FROM OCTET_LENGTH(N) + 1 FOR 1);
      IF (P IS NULL) THEN
      BEGIN
        IF (POSITION(x'64' || LN || N IN B) > 0 OR POSITION(x'7C' || LN || N IN B) > 0
            OR POSITION(x'85' || LN || N IN B) > 0 OR POSITION(x'03' || LN || N || x'FF' IN B) > 0) THEN
          RETURN W || ' ' || T;
      END
      ELSE
      BEGIN
        LP = SUBSTRING(BYTES FROM OCTET_LENGTH(P) + 1 FOR 1);
        IF (POSITION(x'C2' || LP || P || LN || N IN B) > 0 OR POSITION(x'C0' || LP || P || LN || N IN B) > 0
            OR POSITION(x'C6' || LP || P || LN || N IN B) > 0
            OR POSITION(x'02' || LP || P || x'03' || LN || N || x'FF' IN B) > 0) THEN
          RETURN W || ' ' || CAST(P AS VARCHAR(63) CHARACTER SET UTF8) || '.' || T;
      END
    END
    -- Views: blr_relation (74), blr_relation2 (146).
    FOR SELECT TRIM(TRAILING FROM RDB$RELATION_NAME) FROM RDB$RELATIONS
        WHERE RDB$VIEW_BLR IS NOT NULL
        INTO T
    DO
    BEGIN
      N = CAST(T AS VARCHAR(252) CHARACTER SET OCTETS);
      LN = SUBSTRING(BYTES FROM OCTET_LENGTH(N) + 1 FOR 1);
      IF (POSITION(x'4A' || LN || N IN B) > 0 OR POSITION(x'92' || LN || N IN B) > 0
          OR (LOOSE_REL AND POSITION(LN || N IN B) > 0)) THEN
        RETURN 'view ' || T;
    END
    -- Computed columns of any table (a subquery may read another's):
    -- blr_field (23), the stream, the name.  Any of them, for ALTER TABLE may
    -- give a harmless one a routine later.
    FOR SELECT DISTINCT TRIM(TRAILING FROM RF.RDB$FIELD_NAME)
        FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
        WHERE F.RDB$COMPUTED_BLR IS NOT NULL
        INTO T
    DO
    BEGIN
      N = CAST(T AS VARCHAR(252) CHARACTER SET OCTETS);
      LN = SUBSTRING(BYTES FROM OCTET_LENGTH(N) + 1 FOR 1);
      POS = POSITION(LN || N IN B);
      WHILE (POS > 0) DO
      BEGIN
        IF (POS > 2) THEN
          IF (SUBSTRING(B FROM POS - 2 FOR 1) = x'17') THEN
            RETURN 'computed column ' || T;
        POS = POSITION(LN || N, B, POS + 1);
      END
    END
    -- Casts to a domain (its CHECK may reach one): blr_domain_name (18),
    -- blr_domain_name2 (19), with blr_domain_full (1).
    IF (POSITION(x'1201' IN B) > 0 OR POSITION(x'1301' IN B) > 0 OR LOOSE_DOM) THEN
      FOR SELECT TRIM(TRAILING FROM RDB$FIELD_NAME) FROM RDB$FIELDS
          WHERE RDB$COMPUTED_BLR IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0
          INTO T
      DO
      BEGIN
        N = CAST(T AS VARCHAR(252) CHARACTER SET OCTETS);
        LN = SUBSTRING(BYTES FROM OCTET_LENGTH(N) + 1 FOR 1);
        IF (POSITION(x'1201' || LN || N IN B) > 0 OR POSITION(x'1301' || LN || N IN B) > 0
            OR (LOOSE_DOM AND POSITION(LN || N IN B) > 0)) THEN
          RETURN 'domain ' || T;
      END
    RETURN NULL;
  END

  -- Why this database's collector may run in the background (NULL: it does
  -- not).  MON$ATTACHMENTS and RDB$CONFIG show it only to the owner and the
  -- administrators, and on Firebird 4 and later to this trigger.
  DECLARE FUNCTION COLLECTOR RETURNS VARCHAR(300) CHARACTER SET UTF8
  AS
    DECLARE G INTEGER;
    DECLARE P VARCHAR(100);
  BEGIN
    -- (a sub-routine cannot call another on Firebird 3: each reads the
    -- version itself)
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

  -- The expression's and the condition's BLR of index S.I, in one string
  -- (a match across the seam can only refuse more), where it is active and
  -- has either; SEEN is FALSE where its row is not visible yet, TOO_LONG
  -- TRUE where they are too long to look into.
  DECLARE PROCEDURE INDEX_BLR (S VARCHAR(63) CHARACTER SET UTF8, I VARCHAR(63) CHARACTER SET UTF8)
    RETURNS (B VARCHAR(32000) CHARACTER SET OCTETS, SEEN BOOLEAN, TOO_LONG BOOLEAN)
  AS
    DECLARE V VARCHAR(60);
    DECLARE MAJOR INTEGER;
    DECLARE Q VARCHAR(500);
    DECLARE EB BLOB SUB_TYPE BINARY;
    DECLARE CB BLOB SUB_TYPE BINARY;
    DECLARE INACTIVE SMALLINT;
  BEGIN
    V = RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION');
    MAJOR = CAST(SUBSTRING(V FROM 1 FOR POSITION('.' IN V) - 1) AS INTEGER);
    B = NULL;
    SEEN = FALSE;
    TOO_LONG = FALSE;
    -- RDB$CONDITION_BLR from Firebird 5 on, RDB$SCHEMA_NAME from 6 on.
    Q = 'SELECT RDB$EXPRESSION_BLR, ' || IIF(MAJOR >= 5, 'RDB$CONDITION_BLR', 'NULL')
      || ', RDB$INDEX_INACTIVE FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?'
      || IIF(MAJOR >= 6, ' AND RDB$SCHEMA_NAME IS NOT DISTINCT FROM ?', ' AND ? IS NULL');
    FOR EXECUTE STATEMENT (Q) (I, S) INTO EB, CB, INACTIVE DO
    BEGIN
      SEEN = TRUE;
      IF (COALESCE(INACTIVE, 0) = 0 AND (EB IS NOT NULL OR CB IS NOT NULL)) THEN
      BEGIN
        IF (COALESCE(OCTET_LENGTH(EB), 0) + COALESCE(OCTET_LENGTH(CB), 0) > 31000) THEN
          TOO_LONG = TRUE;
        ELSE
          B = COALESCE(CAST(EB AS VARCHAR(16000) CHARACTER SET OCTETS), x'') || x'00'
              || COALESCE(CAST(CB AS VARCHAR(16000) CHARACTER SET OCTETS), x'');
      END
    END
    SUSPEND;
  END
  DECLARE B VARCHAR(32000) CHARACTER SET OCTETS;
  DECLARE SEEN BOOLEAN;
  DECLARE TOO_LONG BOOLEAN;
  DECLARE R VARCHAR(300) CHARACTER SET UTF8;
  DECLARE GC VARCHAR(300) CHARACTER SET UTF8;
BEGIN
  IX_SCHEMA = NULL;
  IF (RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') NOT SIMILAR TO '[345].%') THEN
    IX_SCHEMA = RDB$GET_CONTEXT('DDL_TRIGGER', 'SCHEMA_NAME');
  IX_NAME = RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME');
  -- WHY: the refusal of index IX_SCHEMA.IX_NAME; NULL where it is inactive,
  -- has neither an expression nor a condition, may not reach a routine, or
  -- where the collector does not run in the background; '' where its row
  -- is not visible yet.
  EXECUTE PROCEDURE INDEX_BLR (IX_SCHEMA, IX_NAME) RETURNING_VALUES B, SEEN, TOO_LONG;
  WHY = NULL;
  R = NULL;
  IF (NOT SEEN) THEN
    WHY = '';
  ELSE IF (TOO_LONG) THEN
    R = 'an expression too long to look into';
  ELSE IF (B IS NOT NULL) THEN
    R = REACH(B);
  IF (R IS NOT NULL) THEN
  BEGIN
    GC = COLLECTOR();
    IF (GC IS NOT NULL) THEN
      WHY = 'tavUDR index guard: index ' || COALESCE(IX_SCHEMA || '.', '') || IX_NAME
        || ' may call a routine (' || R || '), and in this database ' || GC || ': the server '
        || 'crashes when its garbage collector, running in the background, meets a UDR routine '
        || 'in an index (Firebird issue 6843). Give the database GCPolicy = cooperative in '
        || 'databases.conf and reopen it, then make the index (README.md, "The garbage '
        || 'collector")';
  END
  IF (WHY = '') THEN
  BEGIN
    -- Its row is not visible yet (Firebird 6's CREATE INDEX): checked at
    -- the COMMIT.
    K = COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'TAV_INDEX_GUARD N') AS INTEGER), 0) + 1;
    RDB$SET_CONTEXT('USER_TRANSACTION', 'TAV_INDEX_GUARD N', K);
    RDB$SET_CONTEXT('USER_TRANSACTION', 'TAV_INDEX_GUARD S' || K, IX_SCHEMA);
    RDB$SET_CONTEXT('USER_TRANSACTION', 'TAV_INDEX_GUARD I' || K, IX_NAME);
  END
  ELSE IF (WHY IS NOT NULL) THEN
    EXCEPTION TAV_INDEX_GUARD WHY;
END^
CREATE OR ALTER TRIGGER TAV_INDEX_GUARD_COMMIT INACTIVE ON TRANSACTION COMMIT POSITION 32000 AS
  -- tavUDR index guard
  DECLARE IX_SCHEMA VARCHAR(63) CHARACTER SET UTF8;
  DECLARE IX_NAME VARCHAR(63) CHARACTER SET UTF8;
  DECLARE WHY VARCHAR(1000) CHARACTER SET UTF8;
  DECLARE K INTEGER;

  -- Why the BLR B may reach a routine (NULL: it names nothing but columns
  -- that are not computed, built-ins, collations and character sets).  Each
  -- object is looked for as its BLR names it: a verb, the name's length in
  -- one byte, the name.  Firebird 6 names objects of another schema with
  -- blr_relation3 (148) and blr_domain_name3 (32): then any such name counts.
  DECLARE FUNCTION REACH (B VARCHAR(32000) CHARACTER SET OCTETS)
    RETURNS VARCHAR(300) CHARACTER SET UTF8
  AS
    DECLARE BYTES VARCHAR(256) CHARACTER SET OCTETS
      = x'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F808182838485868788898A8B8C8D8E8F909192939495969798999A9B9C9D9E9FA0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBFC0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDFE0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF';
    DECLARE T VARCHAR(63) CHARACTER SET UTF8;
    DECLARE W VARCHAR(20);
    DECLARE N VARCHAR(252) CHARACTER SET OCTETS;
    DECLARE P VARCHAR(252) CHARACTER SET OCTETS;
    DECLARE LN VARCHAR(1) CHARACTER SET OCTETS;
    DECLARE LP VARCHAR(1) CHARACTER SET OCTETS;
    DECLARE POS INTEGER;
    DECLARE LOOSE_REL BOOLEAN;
    DECLARE LOOSE_DOM BOOLEAN;
  BEGIN
    IF (B IS NULL) THEN
      RETURN NULL;
    LOOSE_REL = POSITION(x'94' IN B) > 0;
    LOOSE_DOM = POSITION(x'2001' IN B) > 0;
    -- Functions but the legacy ones, and procedures: blr_function (100),
    -- blr_procedure (124), blr_procedure2 (133), Firebird 6's
    -- blr_invoke_function (224) ... 3 name 255; in a package blr_function2
    -- (194), blr_procedure3 (192), blr_procedure4 (198), ... 2 package 3 name.
    FOR SELECT CAST('function' AS VARCHAR(20)), TRIM(TRAILING FROM RDB$FUNCTION_NAME),
               TRIM(TRAILING FROM RDB$PACKAGE_NAME)
        FROM RDB$FUNCTIONS WHERE COALESCE(RDB$LEGACY_FLAG, 0) = 0
        UNION ALL
        SELECT 'procedure', TRIM(TRAILING FROM RDB$PROCEDURE_NAME), TRIM(TRAILING FROM RDB$PACKAGE_NAME)
        FROM RDB$PROCEDURES
        INTO W, T, P
    DO
    BEGIN
      N = CAST(T AS VARCHAR(252) CHARACTER SET OCTETS);
      LN = SUBSTRING(BYTES FROM OCTET_LENGTH(N) + 1 FOR 1);
      IF (P IS NULL) THEN
      BEGIN
        IF (POSITION(x'64' || LN || N IN B) > 0 OR POSITION(x'7C' || LN || N IN B) > 0
            OR POSITION(x'85' || LN || N IN B) > 0 OR POSITION(x'03' || LN || N || x'FF' IN B) > 0) THEN
          RETURN W || ' ' || T;
      END
      ELSE
      BEGIN
        LP = SUBSTRING(BYTES FROM OCTET_LENGTH(P) + 1 FOR 1);
        IF (POSITION(x'C2' || LP || P || LN || N IN B) > 0 OR POSITION(x'C0' || LP || P || LN || N IN B) > 0
            OR POSITION(x'C6' || LP || P || LN || N IN B) > 0
            OR POSITION(x'02' || LP || P || x'03' || LN || N || x'FF' IN B) > 0) THEN
          RETURN W || ' ' || CAST(P AS VARCHAR(63) CHARACTER SET UTF8) || '.' || T;
      END
    END
    -- Views: blr_relation (74), blr_relation2 (146).
    FOR SELECT TRIM(TRAILING FROM RDB$RELATION_NAME) FROM RDB$RELATIONS
        WHERE RDB$VIEW_BLR IS NOT NULL
        INTO T
    DO
    BEGIN
      N = CAST(T AS VARCHAR(252) CHARACTER SET OCTETS);
      LN = SUBSTRING(BYTES FROM OCTET_LENGTH(N) + 1 FOR 1);
      IF (POSITION(x'4A' || LN || N IN B) > 0 OR POSITION(x'92' || LN || N IN B) > 0
          OR (LOOSE_REL AND POSITION(LN || N IN B) > 0)) THEN
        RETURN 'view ' || T;
    END
    -- Computed columns of any table (a subquery may read another's):
    -- blr_field (23), the stream, the name.  Any of them, for ALTER TABLE may
    -- give a harmless one a routine later.
    FOR SELECT DISTINCT TRIM(TRAILING FROM RF.RDB$FIELD_NAME)
        FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
        WHERE F.RDB$COMPUTED_BLR IS NOT NULL
        INTO T
    DO
    BEGIN
      N = CAST(T AS VARCHAR(252) CHARACTER SET OCTETS);
      LN = SUBSTRING(BYTES FROM OCTET_LENGTH(N) + 1 FOR 1);
      POS = POSITION(LN || N IN B);
      WHILE (POS > 0) DO
      BEGIN
        IF (POS > 2) THEN
          IF (SUBSTRING(B FROM POS - 2 FOR 1) = x'17') THEN
            RETURN 'computed column ' || T;
        POS = POSITION(LN || N, B, POS + 1);
      END
    END
    -- Casts to a domain (its CHECK may reach one): blr_domain_name (18),
    -- blr_domain_name2 (19), with blr_domain_full (1).
    IF (POSITION(x'1201' IN B) > 0 OR POSITION(x'1301' IN B) > 0 OR LOOSE_DOM) THEN
      FOR SELECT TRIM(TRAILING FROM RDB$FIELD_NAME) FROM RDB$FIELDS
          WHERE RDB$COMPUTED_BLR IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0
          INTO T
      DO
      BEGIN
        N = CAST(T AS VARCHAR(252) CHARACTER SET OCTETS);
        LN = SUBSTRING(BYTES FROM OCTET_LENGTH(N) + 1 FOR 1);
        IF (POSITION(x'1201' || LN || N IN B) > 0 OR POSITION(x'1301' || LN || N IN B) > 0
            OR (LOOSE_DOM AND POSITION(LN || N IN B) > 0)) THEN
          RETURN 'domain ' || T;
      END
    RETURN NULL;
  END

  -- Why this database's collector may run in the background (NULL: it does
  -- not).  MON$ATTACHMENTS and RDB$CONFIG show it only to the owner and the
  -- administrators, and on Firebird 4 and later to this trigger.
  DECLARE FUNCTION COLLECTOR RETURNS VARCHAR(300) CHARACTER SET UTF8
  AS
    DECLARE G INTEGER;
    DECLARE P VARCHAR(100);
  BEGIN
    -- (a sub-routine cannot call another on Firebird 3: each reads the
    -- version itself)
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

  -- The expression's and the condition's BLR of index S.I, in one string
  -- (a match across the seam can only refuse more), where it is active and
  -- has either; SEEN is FALSE where its row is not visible yet, TOO_LONG
  -- TRUE where they are too long to look into.
  DECLARE PROCEDURE INDEX_BLR (S VARCHAR(63) CHARACTER SET UTF8, I VARCHAR(63) CHARACTER SET UTF8)
    RETURNS (B VARCHAR(32000) CHARACTER SET OCTETS, SEEN BOOLEAN, TOO_LONG BOOLEAN)
  AS
    DECLARE V VARCHAR(60);
    DECLARE MAJOR INTEGER;
    DECLARE Q VARCHAR(500);
    DECLARE EB BLOB SUB_TYPE BINARY;
    DECLARE CB BLOB SUB_TYPE BINARY;
    DECLARE INACTIVE SMALLINT;
  BEGIN
    V = RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION');
    MAJOR = CAST(SUBSTRING(V FROM 1 FOR POSITION('.' IN V) - 1) AS INTEGER);
    B = NULL;
    SEEN = FALSE;
    TOO_LONG = FALSE;
    -- RDB$CONDITION_BLR from Firebird 5 on, RDB$SCHEMA_NAME from 6 on.
    Q = 'SELECT RDB$EXPRESSION_BLR, ' || IIF(MAJOR >= 5, 'RDB$CONDITION_BLR', 'NULL')
      || ', RDB$INDEX_INACTIVE FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?'
      || IIF(MAJOR >= 6, ' AND RDB$SCHEMA_NAME IS NOT DISTINCT FROM ?', ' AND ? IS NULL');
    FOR EXECUTE STATEMENT (Q) (I, S) INTO EB, CB, INACTIVE DO
    BEGIN
      SEEN = TRUE;
      IF (COALESCE(INACTIVE, 0) = 0 AND (EB IS NOT NULL OR CB IS NOT NULL)) THEN
      BEGIN
        IF (COALESCE(OCTET_LENGTH(EB), 0) + COALESCE(OCTET_LENGTH(CB), 0) > 31000) THEN
          TOO_LONG = TRUE;
        ELSE
          B = COALESCE(CAST(EB AS VARCHAR(16000) CHARACTER SET OCTETS), x'') || x'00'
              || COALESCE(CAST(CB AS VARCHAR(16000) CHARACTER SET OCTETS), x'');
      END
    END
    SUSPEND;
  END
  DECLARE B VARCHAR(32000) CHARACTER SET OCTETS;
  DECLARE SEEN BOOLEAN;
  DECLARE TOO_LONG BOOLEAN;
  DECLARE R VARCHAR(300) CHARACTER SET UTF8;
  DECLARE GC VARCHAR(300) CHARACTER SET UTF8;
  DECLARE N INTEGER;
BEGIN
  N = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'TAV_INDEX_GUARD N') AS INTEGER);
  IF (N IS NULL) THEN
    EXIT;
  RDB$SET_CONTEXT('USER_TRANSACTION', 'TAV_INDEX_GUARD N', NULL);
  K = 1;
  WHILE (K <= N) DO
  BEGIN
    IX_SCHEMA = RDB$GET_CONTEXT('USER_TRANSACTION', 'TAV_INDEX_GUARD S' || K);
    IX_NAME = RDB$GET_CONTEXT('USER_TRANSACTION', 'TAV_INDEX_GUARD I' || K);
  -- WHY: the refusal of index IX_SCHEMA.IX_NAME; NULL where it is inactive,
  -- has neither an expression nor a condition, may not reach a routine, or
  -- where the collector does not run in the background; '' where its row
  -- is not visible yet.
  EXECUTE PROCEDURE INDEX_BLR (IX_SCHEMA, IX_NAME) RETURNING_VALUES B, SEEN, TOO_LONG;
  WHY = NULL;
  R = NULL;
  IF (NOT SEEN) THEN
    WHY = '';
  ELSE IF (TOO_LONG) THEN
    R = 'an expression too long to look into';
  ELSE IF (B IS NOT NULL) THEN
    R = REACH(B);
  IF (R IS NOT NULL) THEN
  BEGIN
    GC = COLLECTOR();
    IF (GC IS NOT NULL) THEN
      WHY = 'tavUDR index guard: index ' || COALESCE(IX_SCHEMA || '.', '') || IX_NAME
        || ' may call a routine (' || R || '), and in this database ' || GC || ': the server '
        || 'crashes when its garbage collector, running in the background, meets a UDR routine '
        || 'in an index (Firebird issue 6843). Give the database GCPolicy = cooperative in '
        || 'databases.conf and reopen it, then make the index (README.md, "The garbage '
        || 'collector")';
  END
    IF (WHY > '') THEN
      EXCEPTION TAV_INDEX_GUARD WHY;
    K = K + 1;
  END
END^
SET TERM ;^
-- The commit trigger only where it is needed (Firebird 6); both with the
-- rights of their owner from Firebird 4 on.
SET TERM ^;
EXECUTE BLOCK AS
BEGIN
  IF (RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') NOT STARTING WITH '3.') THEN
  BEGIN
    EXECUTE STATEMENT 'ALTER TRIGGER TAV_INDEX_GUARD SQL SECURITY DEFINER';
    EXECUTE STATEMENT 'ALTER TRIGGER TAV_INDEX_GUARD_COMMIT SQL SECURITY DEFINER';
  END
  IF (RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') NOT SIMILAR TO '[345].%') THEN
    EXECUTE STATEMENT 'ALTER TRIGGER TAV_INDEX_GUARD_COMMIT ACTIVE';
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

-- == 8. The garbage collector and the indexes over routines (reads only)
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
