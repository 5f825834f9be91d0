-- The check script against a TAV_POWER on tavUDR!Power that is not the
-- install script's: BOB's own, whose argument is of his domain with a CHECK
-- that runs his GRAB (SYSDBA dropped the script's TAV_POWER; BOB declared
-- his before any reinstall could refuse it), and SYSDBA's TAV_POWER_N18_4
-- made over another domain of BOB's.  A call would run his CHECK with
-- SYSDBA's rights: the check names both, calls neither, and he gains
-- nothing.
-- base: udr
-- gc: cooperative
-- run: tavUDR-verify.sql
-- exit: failure
-- as SYSDBA:
DROP FUNCTION TAV_POWER;
DROP FUNCTION TAV_POWER_N18_4;
COMMIT;
GRANT CREATE DOMAIN TO USER BOB;
-- as BOB:
SET TERM ^;
CREATE FUNCTION BOB_OK (X DOUBLE PRECISION) RETURNS BOOLEAN AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN TRUE;
END^
SET TERM ;^
CREATE DOMAIN BOB_D AS DOUBLE PRECISION CHECK (BOB_OK(VALUE));
CREATE DOMAIN BOB_N AS NUMERIC(18,4) CHECK (BOB_OK(VALUE));
COMMIT;
GRANT EXECUTE ON FUNCTION BOB_OK TO PUBLIC;
CREATE FUNCTION TAV_POWER (X BOB_D, Y DOUBLE PRECISION) RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
GRANT EXECUTE ON FUNCTION TAV_POWER TO PUBLIC;
COMMIT;
-- then, as SYSDBA:
CREATE FUNCTION TAV_POWER_N18_4 (X BOB_N, Y DOUBLE PRECISION) RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
COMMIT;
-- expect: ^FAIL +TAV_POWER is an external function taking or giving a domain's values of BOB, not the routine of tavUDR\.sql
-- expect: ^FAIL +TAV_POWER_N18_4 is an external function taking or giving a domain's values of SYSDBA, not the routine
-- expect: ^FAIL +TAV_POWER\(.*: not run
-- absent: ^pass +TAV_POWER
