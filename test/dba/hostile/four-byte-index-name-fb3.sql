-- On Firebird 3 an index name with characters beyond U+FFFF (four bytes in
-- UTF8) is kept in the catalogue with those characters cut to 16 bits, so
-- the name read back finds no index: no ALTER INDEX of the move could
-- rebuild it.  The move refuses before it changes anything, naming the
-- index as the catalogue holds it and what to do.
-- base: legacy
-- gc: cooperative
-- until: 3
-- legacy calls
-- as BOB:
CREATE TABLE BT (X DOUBLE PRECISION);
COMMIT;
INSERT INTO BT VALUES (2);
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
BEGIN
  -- U+1D518, four bytes in UTF8: 7 of them in the 31 bytes of a name
  EXECUTE STATEMENT 'CREATE INDEX "' || RPAD(_UTF8 '', 7, _UTF8 '𝔘') || '" ON BT COMPUTED BY (TAV_POWER(X, 2))';
END^
SET TERM ;^
COMMIT;
-- run: tavUDR-move.sql
-- exit: failure
-- expect: ^index "[^"]+" has a name this server cannot look up again
-- expect: changed nothing: an index cannot be named
-- absent: ^moved to the routine
-- absent: Index not found
