-- The check script against routines declared otherwise than in tavUDR.sql:
-- each mistake shows as FAIL lines and in the count.
-- isql exit status: 1, from the script's last statement, which fails.
--   TAV_POWER with INTEGER arguments: the server rounds 123.45 to 123.
--   TAV_POWER_N18_4 not declared.
--   FDOM replaced by a PSQL function that keeps the tenth of a millisecond.
--   LIMPA and STRBLOB taking at most 100 characters.
DROP FUNCTION TAV_POWER_N18_4;
CREATE OR ALTER FUNCTION TAV_POWER (X INTEGER, Y INTEGER) RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
SET TERM ^;
CREATE OR ALTER FUNCTION FDOM (TS TIMESTAMP) RETURNS TIMESTAMP AS
BEGIN
  RETURN DATEADD(1 - EXTRACT(DAY FROM TS) DAY TO TS);
END^
SET TERM ;^
CREATE OR ALTER FUNCTION LIMPA (S VARCHAR(100) CHARACTER SET NONE)
  RETURNS VARCHAR(100) CHARACTER SET NONE
  EXTERNAL NAME 'tavUDR!Limpa' ENGINE UDR;
CREATE OR ALTER FUNCTION STRBLOB (S VARCHAR(100)) RETURNS BLOB SUB_TYPE TEXT
  EXTERNAL NAME 'tavUDR!StrBlob' ENGINE UDR;
COMMIT;
INPUT '@VERIFY@';
