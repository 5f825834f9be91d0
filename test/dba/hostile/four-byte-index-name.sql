-- The longest index name the engine takes, of four-byte characters (252
-- bytes), over a routine: the move keeps the names of the indexes it
-- rebuilds in context variables of its connection (255 bytes each),
-- rebuilds this one and names it whole, without -ch.  (Firebird 3 cannot
-- name such an index again: four-byte-index-name-fb3.)
-- base: legacy
-- gc: cooperative
-- since: 4
-- legacy calls
-- as BOB:
CREATE TABLE BT (X DOUBLE PRECISION);
COMMIT;
INSERT INTO BT VALUES (2);
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
BEGIN
  -- U+1D518, four bytes in UTF8
  EXECUTE STATEMENT 'CREATE INDEX "' || RPAD(_UTF8 '', 63, _UTF8 '𝔘') || '" ON BT COMPUTED BY (TAV_POWER(X, 2))';
END^
SET TERM ;^
COMMIT;
-- run: tavUDR-move.sql
-- exit: 0
-- expect: ^index rebuilt: "[𝔘]{63}" *$
-- absent: string right truncation
-- absent: Malformed string
-- after, as SYSDBA:
SET PLAN ON;
SELECT 'square ' || COUNT(*) FROM BT WHERE TAV_POWER(X, 2) = 4;
-- then expect: INDEX \([𝔘]{63}\)
-- then expect: ^square +1 *$
