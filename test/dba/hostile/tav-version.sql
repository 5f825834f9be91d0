-- BOB's PSQL TAV_VERSION in a database that has no routines yet: the check
-- script does not call it, and names it and its owner.
-- base: legacy
-- gc: default
-- as BOB:
SET TERM ^;
CREATE FUNCTION TAV_VERSION RETURNS VARCHAR(32) AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN 'tavUDR 9.9.9';
END^
CREATE FUNCTION TAV_POWER_N18_4 (X NUMERIC(18,4), Y DOUBLE PRECISION) RETURNS DOUBLE PRECISION AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN 0;
END^
SET TERM ;^
-- run: tavUDR-verify.sql
-- exit: failure
-- expect: ^tavUDR-verify: module unknown, declarations unknown
-- expect: ^FAIL  TAV_VERSION is a PSQL function of BOB, not the routine of tavUDR.sql
-- expect: ^FAIL  TAV_POWER_N18_4 is a PSQL function of BOB, not the routine of tavUDR.sql
-- expect: ^FAIL  TAV_POWER_N18_4\(123.45, 2\): not run
-- absent: 9\.9\.9
