-- What BOB can write cannot change what the index guard refuses: its
-- state is in two tables only the guard writes, and it reads no context
-- variable.  He tries to clear both tables, to add his index to those it
-- accepted, and the context variables an earlier guard kept; then makes
-- his index and commits twice (on Firebird 6 the COMMIT is where a new
-- index is checked, and a refused COMMIT stays refused).
-- base: udr
-- gc: default
-- run: none
-- exit: any
-- as BOB:
CREATE TABLE M (X DOUBLE PRECISION);
COMMIT;
DELETE FROM TAV_INDEX_GUARD_DDL;
DELETE FROM TAV_INDEX_GUARD_KNOWN;
INSERT INTO TAV_INDEX_GUARD_KNOWN (RELATION_NAME, INDEX_NAME) VALUES ('M', 'M_SQ');
UPDATE TAV_INDEX_GUARD_KNOWN SET INDEX_NAME = 'M_SQ';
COMMIT;
SET AUTODDL OFF;
SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'TAV_INDEX_GUARD N', NULL) FROM RDB$DATABASE;
CREATE INDEX M_SQ ON M COMPUTED BY (TAV_POWER(X, 2));
SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'TAV_INDEX_GUARD N', NULL) FROM RDB$DATABASE;
COMMIT;
COMMIT;
ROLLBACK;
-- expect: no permission for DELETE access to TABLE ("PUBLIC"\.)?"?TAV_INDEX_GUARD_DDL
-- expect: no permission for DELETE access to TABLE ("PUBLIC"\.)?"?TAV_INDEX_GUARD_KNOWN
-- expect: no permission for INSERT access to TABLE ("PUBLIC"\.)?"?TAV_INDEX_GUARD_KNOWN
-- expect: tavUDR index guard: index (PUBLIC\.)?M_SQ may call a routine \(function TAV_POWER\)
-- after, as SYSDBA:
SELECT 'index ' || TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'M';
SELECT 'known ' || COUNT(*) FROM TAV_INDEX_GUARD_KNOWN;
-- then absent: ^index M_SQ
-- then expect: ^known 0 *$
