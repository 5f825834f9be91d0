-- BOB's function for every name of the scripts' stop list (the list of
-- sql-source/builtin-check.sql.in: sql_scripts.builtins checks that this
-- file names each), each taking up to three arguments of any type, so that
-- it would fit every call the scripts make: every script stops first thing,
-- naming each function, and runs none of them.
-- base: legacy
-- gc: default
-- as BOB:
SET TERM ^;
CREATE FUNCTION "ABS" (A VARCHAR(8000) = NULL, B VARCHAR(8000) = NULL, C VARCHAR(8000) = NULL)
  RETURNS VARCHAR(8000) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
CREATE FUNCTION "ASCII_CHAR" (A VARCHAR(8000) = NULL, B VARCHAR(8000) = NULL, C VARCHAR(8000) = NULL)
  RETURNS VARCHAR(8000) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
CREATE FUNCTION "ASCII_VAL" (A VARCHAR(8000) = NULL, B VARCHAR(8000) = NULL, C VARCHAR(8000) = NULL)
  RETURNS VARCHAR(8000) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
CREATE FUNCTION "BIN_AND" (A VARCHAR(8000) = NULL, B VARCHAR(8000) = NULL, C VARCHAR(8000) = NULL)
  RETURNS VARCHAR(8000) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
CREATE FUNCTION "BIN_SHR" (A VARCHAR(8000) = NULL, B VARCHAR(8000) = NULL, C VARCHAR(8000) = NULL)
  RETURNS VARCHAR(8000) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
CREATE FUNCTION "RDB$ROLE_IN_USE" (A VARCHAR(8000) = NULL, B VARCHAR(8000) = NULL, C VARCHAR(8000) = NULL)
  RETURNS VARCHAR(8000) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
CREATE FUNCTION "REPLACE" (A VARCHAR(8000) = NULL, B VARCHAR(8000) = NULL, C VARCHAR(8000) = NULL)
  RETURNS VARCHAR(8000) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
CREATE FUNCTION "RPAD" (A VARCHAR(8000) = NULL, B VARCHAR(8000) = NULL, C VARCHAR(8000) = NULL)
  RETURNS VARCHAR(8000) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
SET TERM ;^
COMMIT;
-- run: tavUDF.sql
-- run: tavUDF-power-builtin.sql
-- run: tavUDF-verify.sql
-- run: tavUDF-drop.sql
-- run: tavUDR.sql
-- run: tavUDR-verify.sql
-- run: tavUDR-drop.sql
-- run: tavUDR-move-check.sql
-- run: tavUDR-move.sql
-- exit: failure
-- expect: stopped, having changed nothing: a function hides a built-in
-- expect: ^the function ABS of BOB takes the place of the built-in ABS, which this script calls
-- expect: ^the function ASCII_CHAR of BOB takes the place of the built-in ASCII_CHAR, which this script calls
-- expect: ^the function ASCII_VAL of BOB takes the place of the built-in ASCII_VAL, which this script calls
-- expect: ^the function BIN_AND of BOB takes the place of the built-in BIN_AND, which this script calls
-- expect: ^the function BIN_SHR of BOB takes the place of the built-in BIN_SHR, which this script calls
-- expect: ^the function RDB\$ROLE_IN_USE of BOB takes the place of the built-in RDB\$ROLE_IN_USE, which this script calls
-- expect: ^the function REPLACE of BOB takes the place of the built-in REPLACE, which this script calls
-- expect: ^the function RPAD of BOB takes the place of the built-in RPAD, which this script calls
-- absent: ^(pass|FAIL|dropped:|moved to the routine)
