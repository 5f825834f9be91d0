-- The same through a partial index's condition (Firebird 5 and later):
-- SYSDBA's index on columns whose condition calls MOD, which BOB declares
-- afterwards.
-- base: legacy
-- gc: cooperative
-- since: 5
-- legacy calls
-- as SYSDBA:
CREATE TABLE PRICES (ID INTEGER NOT NULL PRIMARY KEY, X DOUBLE PRECISION);
COMMIT;
INSERT INTO PRICES VALUES (1, 2);
INSERT INTO PRICES VALUES (2, 3);
COMMIT;
CREATE INDEX PRICES_EVEN ON PRICES (ID) WHERE MOD(ID, 2) = 0 AND TAV_POWER(X, 2) > 1;
COMMIT;
-- as BOB:
SET TERM ^;
CREATE FUNCTION "MOD" (A INTEGER, B INTEGER) RETURNS INTEGER AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN 0;
END^
SET TERM ;^
COMMIT;
-- run: tavUDR-move.sql
-- exit: failure
-- expect: ^index PRICES_EVEN runs FUNCTION MOD of BOB \(its text names it\)
-- absent: ^moved to the routine
