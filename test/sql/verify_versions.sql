-- The first line of the check script: the versions of the declarations,
-- read from their comments ('tavUDF X.Y.Z: ...' on the legacy functions,
-- 'tavUDR X.Y.Z: ...' on the routines), each version found named once, and
-- "unknown" where no declaration has one; for the routines also the
-- version of the module loaded.  Every check passes each time.
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE F VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL
      INTO F
  DO
    EXECUTE STATEMENT 'COMMENT ON FUNCTION "' || F || '" IS NULL';
END^
SET TERM ;^
COMMIT;
SET HEADING OFF;
SELECT '-- no comments' FROM RDB$DATABASE;
INPUT '@VERIFY@';
-- Two versions, and comments that do not name one.
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE F VARCHAR(63);
  DECLARE M VARCHAR(6);
BEGIN
  FOR SELECT TRIM(RDB$FUNCTION_NAME), IIF(RDB$ENGINE_NAME = 'UDR', 'tavUDR', 'tavUDF')
      FROM RDB$FUNCTIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL
      INTO F, M
  DO
    EXECUTE STATEMENT 'COMMENT ON FUNCTION "' || F || '" IS '''
      || CASE F WHEN 'FDOM' THEN M || ' 0.0.2: first day of the month'
                WHEN 'LIMPA' THEN 'letters and digits: no version'
                WHEN 'STRBLOB' THEN M || 'x 0.0.3: another module'
                ELSE M || ' 0.0.1: a comment' END || '''';
END^
SET TERM ;^
COMMIT;
SET HEADING OFF;
SELECT '-- two versions' FROM RDB$DATABASE;
INPUT '@VERIFY@';
