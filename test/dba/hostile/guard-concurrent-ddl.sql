-- DDL in two transactions of one connection at once: isql runs an EXECUTE
-- BLOCK in its own transaction and, with AUTODDL ON, the next CREATE TABLE
-- in another, READ COMMITTED NO RECORD_VERSION, which cannot read a row
-- that the first wrote and has not committed.  The index guard reads its
-- state only by key, so the second never meets the first's row: both
-- statements and both COMMITs pass (a guard that scanned its table failed
-- the CREATE TABLE with "read conflicts with concurrent update").
-- base: udr
-- gc: default
-- run: none
-- exit: 0
-- as BOB:
SET BAIL ON;
CREATE TABLE C0 (X INTEGER);
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
BEGIN
  EXECUTE STATEMENT 'ALTER TABLE C0 ADD Y INTEGER';
END^
SET TERM ;^
CREATE TABLE C2 (X INTEGER);
INSERT INTO C2 VALUES (1);
COMMIT;
SELECT 'rows ' || COUNT(*) FROM C2;
SELECT 'columns ' || COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'C0';
-- absent: deadlock
-- expect: ^rows 1 *$
-- expect: ^columns 2 *$
