-- The same against the drop script of the routines (tavUDR-drop.sql).
-- base: udr
-- gc: default
-- as BOB:
SET TERM ^;
CREATE FUNCTION "LEFT" (A VARCHAR(8000), B INTEGER) RETURNS VARCHAR(8000) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN A;
END^
SET TERM ;^
COMMIT;
-- run: tavUDR-drop.sql
-- exit: 0
-- expect: dropped: TAV_POWER
-- expect: dropped: STRBLOB
