-- BOB's MINVALUE, declared before the move, takes the place of the
-- built-in in every statement compiled afterwards: the move calls none
-- (IIF(N < 900, N, 900) in its place), so it moves the functions, and BOB's
-- MINVALUE never runs.
-- base: legacy
-- gc: cooperative
-- as BOB:
SET TERM ^;
CREATE FUNCTION "MINVALUE" (A INTEGER, B INTEGER) RETURNS INTEGER AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
SET TERM ;^
COMMIT;
-- run: tavUDR-move.sql
-- exit: 0
-- expect: ^moved to the routine: TAV_POWER *$
