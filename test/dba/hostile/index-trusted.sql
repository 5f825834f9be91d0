-- What the move lets through: BOB's index over SYSDBA's PSQL function, over
-- the routines themselves and over built-ins.  It rebuilds them.
-- base: legacy
-- gc: cooperative
-- legacy calls
-- as SYSDBA:
SET TERM ^;
CREATE FUNCTION DBA_F (X DOUBLE PRECISION) RETURNS DOUBLE PRECISION AS
BEGIN
  RETURN TAV_POWER(X, 2) + 1;
END^
SET TERM ;^
GRANT EXECUTE ON FUNCTION DBA_F TO PUBLIC;
-- as BOB:
CREATE TABLE BT (X DOUBLE PRECISION, S VARCHAR(20));
COMMIT;
INSERT INTO BT VALUES (2, 'a-b');
COMMIT;
CREATE INDEX BT_DBA ON BT COMPUTED BY (DBA_F(X));
CREATE INDEX BT_ROUTINES ON BT COMPUTED BY (TAV_POWER(X, 3) || LIMPA_100(S) || UPPER(S));
COMMIT;
-- run: tavUDR-move.sql
-- exit: 0
-- expect: ^index rebuilt: BT_DBA *$
-- expect: ^index rebuilt: BT_ROUTINES *$
-- absent: runs (FUNCTION|PROCEDURE|PACKAGE|TRIGGER)
