-- The check script against routines declared otherwise than in tavUDR.sql:
-- each mistake shows as FAIL lines and in the count.
-- isql exit status: 1, from the script's last statement, which fails.
--   TAV_POWER with INTEGER arguments: the server rounds 123.45 to 123.
--   TAV_POWER_N18_4 not declared.
--   FDOM replaced by a PSQL function that keeps the tenth of a millisecond.
--   LIMPA and STRBLOB taking at most 100 characters.
--   TAV_VERSION returning VARCHAR(5): every call fails with a truncation.
--   STRBLOB_OCTETS: an OCTETS argument into a UTF8 text blob, which then
--   fails with "Malformed string" for non-ASCII bytes.
--   A trigger on tavUDR, which has functions only (a procedure the server
--   refuses at CREATE PROCEDURE: "Entry point not found").
-- Compared: all but the passing checks, which the test verify shows,
-- and the number of them, which grows with each check added.
-- not compared: ^pass[[:space:]]
-- normalise: s/^[0-9]+ passed, /@N@ passed, /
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
CREATE OR ALTER FUNCTION TAV_VERSION () RETURNS VARCHAR(5)
  EXTERNAL NAME 'tavUDR!Version' ENGINE UDR;
CREATE FUNCTION STRBLOB_OCTETS (S VARCHAR(100) CHARACTER SET OCTETS)
  RETURNS BLOB SUB_TYPE TEXT CHARACTER SET UTF8
  EXTERNAL NAME 'tavUDR!StrBlob' ENGINE UDR;
CREATE TABLE T (S VARCHAR(10));
CREATE TRIGGER T_LIMPA FOR T BEFORE INSERT EXTERNAL NAME 'tavUDR!Limpa' ENGINE UDR;
COMMIT;
INPUT '@VERIFY@';
