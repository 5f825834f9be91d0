-- Functions of BOB's under the names of tavUDR.sql, made while the
-- database had none of those names: his routine on tavUDR!Power as
-- TAV_POWER, his PSQL FDOM.  CREATE OR ALTER would keep him their owner,
-- free to alter them into code that the next DBA's or application's call
-- runs with the caller's rights; tavUDR.sql stops instead, naming each and
-- its owner, and leaves them as they are.
-- base: udr
-- gc: default
-- as SYSDBA:
DROP FUNCTION TAV_POWER;
DROP FUNCTION FDOM;
-- as BOB:
CREATE FUNCTION TAV_POWER (X DOUBLE PRECISION, Y DOUBLE PRECISION) RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
SET TERM ^;
CREATE FUNCTION FDOM (TS TIMESTAMP) RETURNS TIMESTAMP AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN TS;
END^
SET TERM ;^
COMMIT;
-- run: tavUDR.sql
-- exit: failure
-- expect: ^declared otherwise, left alone: TAV_POWER of BOB, a routine on tavUDR!Power: its owner is neither SYSDBA, the owner of the database nor a user granted RDB\$ADMIN in it *$
-- expect: ^declared otherwise, left alone: FDOM of BOB, a PSQL function *$
-- expect: ^Drop those \(DROP FUNCTION\), or have their owners drop them, then run tavUDR.sql again
-- expect: tavUDR.sql changed nothing: a name is declared otherwise
-- after, as SYSDBA:
SET HEADING OFF;
SELECT 'function ' || TRIM(RDB$FUNCTION_NAME) || ' of ' || TRIM(RDB$OWNER_NAME) || ' '
       || COALESCE(TRIM(RDB$ENTRYPOINT), 'PSQL') || ' ' || COALESCE(CAST(RDB$DESCRIPTION AS VARCHAR(200)), 'no comment')
FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME IN ('TAV_POWER', 'FDOM');
-- then expect: ^function TAV_POWER of BOB tavUDR!Power no comment *$
-- then expect: ^function FDOM of BOB PSQL no comment *$
