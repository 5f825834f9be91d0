-- On Firebird 3 an index name of characters beyond U+FFFF (four bytes in
-- UTF8) is kept in the catalogue with those characters cut to 16 bits, so
-- the statement's own name finds no index there.  The index guard looks at
-- every index as the catalogue holds it, not at the name in the statement:
-- BOB's index over a routine under such a name is refused like any other.
-- base: udr
-- gc: default
-- until: 3
-- run: none
-- exit: any
-- as BOB:
CREATE TABLE BT (X DOUBLE PRECISION);
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
BEGIN
  -- U+1D518, four bytes in UTF8: 7 of them in the 31 bytes of a name
  EXECUTE STATEMENT 'CREATE INDEX "' || RPAD(_UTF8 '', 7, _UTF8 '𝔘') || '" ON BT COMPUTED BY (TAV_POWER(X, 2))';
END^
SET TERM ;^
COMMIT;
ROLLBACK;
SELECT 'indexes ' || COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'BT';
-- expect: tavUDR index guard: index "[^"]+" may call a routine \(function TAV_POWER\)
-- expect: ^indexes 0 *$
