-- Texts as long as a user may make them, with a row whose key the routine
-- cannot compute: an expression of over 8,000 characters, the longest
-- table name the engine takes full of double quotes, a primary key of 16
-- such columns, an index name of multi-byte characters, all without -ch.
-- The move refuses, naming each, the texts cut with '...'.
-- base: legacy
-- gc: cooperative
-- legacy calls
-- as BOB:
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE MOST INTEGER;   -- characters in a name: 31 bytes on 3.0, 63 characters from 4.0
  DECLARE T VARCHAR(300) CHARACTER SET UTF8;
  DECLARE C VARCHAR(300) CHARACTER SET UTF8;
  DECLARE COLUMNS VARCHAR(8000) CHARACTER SET UTF8 = '';
  DECLARE KEYS VARCHAR(8000) CHARACTER SET UTF8 = '';
  DECLARE VALS VARCHAR(8000) CHARACTER SET UTF8 = '';
  DECLARE E BLOB SUB_TYPE TEXT CHARACTER SET UTF8 = 'TAV_POWER(X, 2)';
  DECLARE I INTEGER = 1;
  DECLARE IX VARCHAR(300) CHARACTER SET UTF8 = '';
BEGIN
  MOST = IIF(RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') STARTING WITH '3.', 31, 63);
  -- "" in a quoted name is one double quote: 7 of them
  T = '"T' || RPAD('', MOST - 15, 'x') || '""""""""""""""' || '"';
  WHILE (I <= 16) DO
  BEGIN
    C = '"' || LPAD(I, 2, '0') || RPAD('', MOST - 2, 'k') || '"';
    COLUMNS = COLUMNS || C || ' INTEGER NOT NULL, ';
    KEYS = KEYS || IIF(I > 1, ', ', '') || C;
    VALS = VALS || IIF(I > 1, ', ', '') || I;
    I = I + 1;
  END
  I = 0;
  WHILE (I < 900) DO
  BEGIN
    E = E || ' + 0000000';
    I = I + 1;
  END
  -- Ω is two bytes in UTF8
  IX = '"' || RPAD(_UTF8 '', IIF(MOST = 31, 15, 63), _UTF8 'Ω') || '"';
  EXECUTE STATEMENT 'CREATE TABLE ' || T || ' (' || COLUMNS || 'X VARCHAR(10), PRIMARY KEY (' || KEYS || '))';
  EXECUTE STATEMENT 'GRANT SELECT ON ' || T || ' TO PUBLIC';
  RDB$SET_CONTEXT('USER_SESSION', 'T', T);
  RDB$SET_CONTEXT('USER_SESSION', 'VALS', VALS);
  RDB$SET_CONTEXT('USER_SESSION', 'IX', IX);
END^
COMMIT^
EXECUTE BLOCK AS
BEGIN
  EXECUTE STATEMENT 'INSERT INTO ' || RDB$GET_CONTEXT('USER_SESSION', 'T') || ' VALUES ('
    || RDB$GET_CONTEXT('USER_SESSION', 'VALS') || ', ''abc'')';
END^
SET TERM ;^
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE E BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE I INTEGER = 0;
BEGIN
  E = 'TAV_POWER(X, 2)';
  WHILE (I < 900) DO
  BEGIN
    E = E || ' + 0000000';
    I = I + 1;
  END
  EXECUTE STATEMENT 'CREATE INDEX ' || RDB$GET_CONTEXT('USER_SESSION', 'IX') || ' ON '
    || RDB$GET_CONTEXT('USER_SESSION', 'T') || ' COMPUTED BY (' || E || ')';
END^
SET TERM ;^
COMMIT;
-- run: tavUDR-move.sql
-- exit: failure
-- expect: ^"ΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩ
-- expect: its key cannot be computed for the row "01kkk.*\.\.\. of "Txxx.*"""""""""""""": \(TAV_POWER\(X, 2\) \+ 0000000 .*\.\.\. *$
-- expect: changed nothing: 1 of the indexes cannot be rebuilt
-- absent: string right truncation
