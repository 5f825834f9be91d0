-- SYSDBA's index calls the built-in ROUND; BOB then declares ROUND.  The
-- index keeps the built-in (its BLR was compiled before), and its
-- dependencies name no function of BOB; but the move computes its keys from
-- the index's text, compiled again, where BOB's ROUND would take the
-- built-in's place and run with SYSDBA's rights.  The move names it and
-- changes nothing.
-- base: legacy
-- gc: cooperative
-- legacy calls
-- as SYSDBA:
CREATE TABLE PRICES (ID INTEGER NOT NULL PRIMARY KEY, X DOUBLE PRECISION);
COMMIT;
INSERT INTO PRICES VALUES (1, 2.4);
INSERT INTO PRICES VALUES (2, 3.6);
COMMIT;
CREATE INDEX PRICES_R ON PRICES COMPUTED BY (TAV_POWER(round(X), 2));
COMMIT;
-- as BOB:
SET TERM ^;
CREATE FUNCTION "ROUND" (A DOUBLE PRECISION) RETURNS DOUBLE PRECISION AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
SET TERM ;^
COMMIT;
-- run: tavUDR-move.sql
-- exit: failure
-- expect: ^index PRICES_R runs FUNCTION ROUND of BOB \(its text names it\)
-- expect: an index runs code of another user
-- absent: ^moved to the routine
