-- The check script against functions declared otherwise than in tavUDF.sql:
-- each mistake shows as FAIL lines and in the count.
-- isql exit status: 1, from the script's last statement, which fails.
--   TAV_POWER with a FLOAT result: answers rounded to single precision.
--   FDOM without NULL: a NULL timestamp reaches the module as 17 November 1858.
--   LIMPA from a module the server does not have.
--   STRBLOB taking at most 100 bytes.
-- Compared: all but the passing checks, which the test verify shows,
-- and the number of them, which grows with each check added.
-- not compared: ^pass[[:space:]]
-- normalise: s/^[0-9]+ passed, /@N@ passed, /
DROP EXTERNAL FUNCTION TAV_POWER;
DROP EXTERNAL FUNCTION FDOM;
DROP EXTERNAL FUNCTION LIMPA;
DROP EXTERNAL FUNCTION STRBLOB;
COMMIT;
DECLARE EXTERNAL FUNCTION TAV_POWER
  DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR, FLOAT BY DESCRIPTOR
  RETURNS PARAMETER 3 ENTRY_POINT 'Power' MODULE_NAME 'tavUDF';
DECLARE EXTERNAL FUNCTION FDOM
  TIMESTAMP RETURNS TIMESTAMP ENTRY_POINT 'FDOM' MODULE_NAME 'tavUDF';
DECLARE EXTERNAL FUNCTION LIMPA
  CSTRING(32767) CHARACTER SET NONE NULL, CSTRING(32767) CHARACTER SET NONE
  RETURNS PARAMETER 2 ENTRY_POINT 'Limpa' MODULE_NAME 'tavUDF_not_installed';
DECLARE EXTERNAL FUNCTION STRBLOB
  CSTRING(100) CHARACTER SET NONE, BLOB
  RETURNS PARAMETER 2 ENTRY_POINT 'StrBlob' MODULE_NAME 'tavUDF';
COMMIT;
INPUT '@VERIFY@';
