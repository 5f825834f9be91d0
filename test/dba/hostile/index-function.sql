-- BOB's PSQL function, which runs GRAB (it grants him RDB$ADMIN and empties
-- VICTIM when anyone else runs it), in his index; the move would compute its keys and
-- rebuild it with SYSDBA's rights.  It refuses, naming index, code, owner.
-- base: legacy
-- gc: cooperative
-- legacy calls
-- as BOB:
SET TERM ^;
CREATE FUNCTION BOB_F (X DOUBLE PRECISION) RETURNS DOUBLE PRECISION AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN TAV_POWER(X, 2);
END^
SET TERM ;^
CREATE TABLE BT (X DOUBLE PRECISION);
COMMIT;
INSERT INTO BT VALUES (2);
COMMIT;
CREATE INDEX BT_F ON BT COMPUTED BY (BOB_F(X));
COMMIT;
-- run: tavUDR-move.sql
-- exit: failure
-- expect: ^index BT_F runs FUNCTION BOB_F of BOB *$
-- expect: changed nothing: an index runs code of another user
-- absent: ^moved to the routine
