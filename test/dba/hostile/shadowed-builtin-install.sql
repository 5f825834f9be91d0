-- The same against the install script.
-- base: udr
-- gc: default
-- as BOB:
SET TERM ^;
CREATE FUNCTION ABS (X DOUBLE PRECISION) RETURNS DOUBLE PRECISION AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN X;
END^
SET TERM ;^
COMMIT;
-- run: tavUDR.sql
-- exit: failure
-- expect: tavUDR.sql stopped, having changed nothing: a function hides a built-in
-- expect: ^the function ABS of BOB takes the place of the built-in
