-- BOB's LEFT, declared before the drop script runs, takes the place of the
-- built-in in every statement compiled afterwards: the drop script calls
-- none (it cuts its texts with SUBSTRING(... FROM 1 FOR n), a form no
-- declaration replaces), so it drops the functions, and BOB's LEFT never
-- runs.
-- base: legacy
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
-- run: tavUDF-drop.sql
-- exit: 0
-- expect: dropped: TAV_POWER
-- expect: dropped: STRBLOB
