-- BOB's function REPLACE takes the place of the built-in in every statement
-- compiled afterwards, the scripts' quoting of names among them: each
-- script stops before it changes or calls anything.
-- base: udr
-- gc: default
-- as BOB:
SET TERM ^;
CREATE FUNCTION REPLACE (A VARCHAR(8000), B VARCHAR(100), C VARCHAR(100)) RETURNS VARCHAR(8000) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
SET TERM ;^
COMMIT;
-- run: tavUDR-verify.sql
-- exit: failure
-- expect: tavUDR-verify.sql stopped, having changed nothing: a function hides a built-in
-- expect: ^the function REPLACE of BOB takes the place of the built-in
-- absent: ^(pass|FAIL)
