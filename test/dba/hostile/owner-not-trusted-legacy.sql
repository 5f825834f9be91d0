-- BOB's legacy TAV_POWER on the module tavUDF, declared as tavUDF.sql
-- declares it, and his PSQL FDOM, made while the database had neither:
-- tavUDF.sql, which keeps a legacy function of its own in place, does not
-- take his for its own (he could drop it and declare the name again as
-- code that the next caller runs with the caller's rights): it stops,
-- naming each and its owner, and leaves them as they are.
-- base: legacy
-- gc: default
-- until: 5
-- as SYSDBA:
DROP EXTERNAL FUNCTION TAV_POWER;
DROP EXTERNAL FUNCTION FDOM;
-- as BOB:
DECLARE EXTERNAL FUNCTION TAV_POWER
  DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR
  RETURNS PARAMETER 3 ENTRY_POINT 'Power' MODULE_NAME 'tavUDF';
SET TERM ^;
CREATE FUNCTION FDOM (TS TIMESTAMP) RETURNS TIMESTAMP AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN TS;
END^
SET TERM ;^
COMMIT;
-- run: tavUDF.sql
-- exit: failure
-- expect: ^declared otherwise, left alone: TAV_POWER of BOB, a legacy function on Power of tavUDF: its owner is neither SYSDBA, the owner of the database nor a user granted RDB\$ADMIN in it *$
-- expect: ^declared otherwise, left alone: FDOM of BOB, a PSQL function *$
-- expect: tavUDF.sql changed nothing: 2 of its names declared otherwise
-- after, as SYSDBA:
SET HEADING OFF;
SELECT 'function ' || TRIM(RDB$FUNCTION_NAME) || ' of ' || TRIM(RDB$OWNER_NAME) || ' '
       || COALESCE(TRIM(RDB$MODULE_NAME) || '!' || TRIM(RDB$ENTRYPOINT), 'PSQL') || ' '
       || COALESCE(CAST(RDB$DESCRIPTION AS VARCHAR(200)), 'no comment')
FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME IN ('TAV_POWER', 'FDOM');
-- then expect: ^function TAV_POWER of BOB tavUDF!Power no comment *$
-- then expect: ^function FDOM of BOB PSQL no comment *$
