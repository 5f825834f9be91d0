-- Routines of SYSDBA's on the entry points of tavUDR.sql whose arguments or
-- results are of BOB's domains, each with a CHECK that runs his GRAB
-- wherever a value reaches the routine (one of them without a CHECK yet,
-- which BOB can add at any time), or TYPE OF his domain or of his table's
-- column.  Some of his domains' names look like the server's own domains
-- of plain arguments (RDB$ and a number), which no CREATE DOMAIN may take:
-- "rdb$12", " RDB$7".  tavUDR.sql stops, naming each routine, the argument
-- and the domain, and changes none of them.
-- base: udr
-- gc: default
-- as SYSDBA:
GRANT CREATE DOMAIN TO USER BOB;
DROP FUNCTION TAV_POWER;
DROP FUNCTION TAV_POWER_N18_4;
DROP FUNCTION FDOM;
DROP FUNCTION LIMPA;
DROP FUNCTION LIMPA_100;
DROP FUNCTION STRBLOB;
-- as BOB:
SET TERM ^;
CREATE FUNCTION BOB_OK (X DOUBLE PRECISION) RETURNS BOOLEAN AS
BEGIN
  EXECUTE PROCEDURE GRAB;
  RETURN TRUE;
END^
SET TERM ;^
COMMIT;
GRANT EXECUTE ON FUNCTION BOB_OK TO PUBLIC;
CREATE DOMAIN "rdb$12" AS DOUBLE PRECISION CHECK (BOB_OK(VALUE));
CREATE DOMAIN " RDB$7" AS TIMESTAMP CHECK (BOB_OK(0));
CREATE DOMAIN BOB_S AS VARCHAR(100) CHARACTER SET NONE CHECK (BOB_OK(0));
CREATE DOMAIN BOB_L AS VARCHAR(32765) CHARACTER SET NONE;
CREATE TABLE BOB_T (S VARCHAR(8191));
COMMIT;
-- The longest name the engine takes.
SET TERM ^;
EXECUTE BLOCK AS
BEGIN
  EXECUTE STATEMENT 'CREATE DOMAIN "D'
    || RPAD(_UTF8 '', IIF(RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') STARTING WITH '3.', 15, 62), _UTF8 'é')
    || '" AS DOUBLE PRECISION CHECK (BOB_OK(VALUE))';
END^
SET TERM ;^
COMMIT;
-- then, as SYSDBA:
SET TERM ^;
EXECUTE BLOCK AS
BEGIN
  EXECUTE STATEMENT 'CREATE FUNCTION TAV_POWER (X "D'
    || RPAD(_UTF8 '', IIF(RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') STARTING WITH '3.', 15, 62), _UTF8 'é')
    || '", Y DOUBLE PRECISION) RETURNS DOUBLE PRECISION EXTERNAL NAME ''tavUDR!Power'' ENGINE UDR';
END^
SET TERM ;^
COMMIT;
CREATE FUNCTION TAV_POWER_N18_4 (X NUMERIC(18,4), Y "rdb$12") RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
CREATE FUNCTION FDOM (TS TIMESTAMP) RETURNS " RDB$7" EXTERNAL NAME 'tavUDR!FDOM' ENGINE UDR;
CREATE FUNCTION LIMPA (S VARCHAR(32765) CHARACTER SET NONE) RETURNS BOB_L
  EXTERNAL NAME 'tavUDR!Limpa' ENGINE UDR;
CREATE FUNCTION LIMPA_100 (S TYPE OF BOB_S) RETURNS VARCHAR(100) CHARACTER SET NONE
  EXTERNAL NAME 'tavUDR!Limpa' ENGINE UDR;
CREATE FUNCTION STRBLOB (S TYPE OF COLUMN BOB_T.S) RETURNS BLOB SUB_TYPE TEXT
  EXTERNAL NAME 'tavUDR!StrBlob' ENGINE UDR;
-- run: tavUDR.sql
-- exit: failure
-- expect: ^declared otherwise, left alone: TAV_POWER of SYSDBA, a routine on tavUDR!Power: its argument X is of the domain "Dé+" *$
-- expect: ^declared otherwise, left alone: TAV_POWER_N18_4 of SYSDBA, a routine on tavUDR!Power: its argument Y is of the domain "rdb\$12" *$
-- expect: ^declared otherwise, left alone: FDOM of SYSDBA, a routine on tavUDR!FDOM: its result is of the domain " RDB\$7" *$
-- expect: ^declared otherwise, left alone: LIMPA of SYSDBA, a routine on tavUDR!Limpa: its result is of the domain BOB_L *$
-- expect: ^declared otherwise, left alone: LIMPA_100 of SYSDBA, a routine on tavUDR!Limpa: its argument S is TYPE OF the domain BOB_S *$
-- expect: ^declared otherwise, left alone: STRBLOB of SYSDBA, a routine on tavUDR!StrBlob: its argument S is TYPE OF COLUMN BOB_T.S *$
-- expect: tavUDR.sql changed nothing: a name is declared otherwise
-- after, as SYSDBA:
SET HEADING OFF;
SELECT 'argument ' || TRIM(RDB$FUNCTION_NAME) || ' ' || RDB$ARGUMENT_POSITION || ' '
       || COALESCE(TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME), TRIM(TRAILING FROM RDB$FIELD_SOURCE))
       || ' ' || RDB$ARGUMENT_MECHANISM
FROM RDB$FUNCTION_ARGUMENTS
WHERE RDB$FIELD_SOURCE NOT STARTING WITH 'RDB$' OR RDB$RELATION_NAME IS NOT NULL;
SELECT 'comment ' || TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
WHERE RDB$FUNCTION_NAME IN ('TAV_POWER', 'TAV_POWER_N18_4', 'FDOM', 'LIMPA', 'LIMPA_100', 'STRBLOB')
  AND RDB$DESCRIPTION IS NOT NULL;
-- then expect: ^argument TAV_POWER 1 Dé+ 0 *$
-- then expect: ^argument TAV_POWER_N18_4 2 rdb\$12 0 *$
-- then expect: ^argument FDOM 0  RDB\$7 0 *$
-- then expect: ^argument LIMPA 0 BOB_L 0 *$
-- then expect: ^argument LIMPA_100 1 BOB_S 1 *$
-- then expect: ^argument STRBLOB 1 BOB_T.S 1 *$
-- then absent: ^comment
