-- BOB's own routine on the module, with an entry point of 90 characters
-- and the longest name the engine takes: the check script's audit names it.
-- base: udr
-- gc: default
-- as BOB:
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE MOST INTEGER;
BEGIN
  MOST = IIF(RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') STARTING WITH '3.', 31, 63);
  EXECUTE STATEMENT 'CREATE FUNCTION "B' || RPAD(_UTF8 '', IIF(MOST = 31, 15, 62), _UTF8 'é') || '" (X DOUBLE PRECISION, '
    || 'Y DOUBLE PRECISION) RETURNS DOUBLE PRECISION EXTERNAL NAME ''tavUDR!Power!'
    || RPAD('', 77, 'i') || ''' ENGINE UDR';
END^
SET TERM ;^
COMMIT;
-- run: tavUDR-verify.sql
-- exit: 0
-- expect: ^pass declaration "Béé.*é" \(tavUDR!Power\)
-- absent: string right truncation
