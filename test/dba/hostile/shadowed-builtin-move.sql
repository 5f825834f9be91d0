-- The same against the move.
-- base: legacy
-- gc: cooperative
-- as BOB:
SET TERM ^;
CREATE FUNCTION RPAD (A VARCHAR(100), B INTEGER, C VARCHAR(100)) RETURNS VARCHAR(100) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
SET TERM ;^
COMMIT;
-- run: tavUDR-move.sql
-- exit: failure
-- expect: tavUDR-move.sql stopped, having changed nothing: a function hides a built-in
-- expect: ^the function RPAD of BOB takes the place of the built-in
-- absent: ^moved to the routine
