/*
 * rows.sql - the per-row benchmark's database, after tavUDF.sql: the
 * host's floor (benchfloor), the server's bundled descriptor library
 * (fbudf), a PSQL equivalent of LIMPA and the table T of @ROWS@ rows.
 * bench/run-bench.sh replaces @ROWS@.
 */

/* The floor: one function per calling convention, declared exactly as the
   tavUDF function it stands beside. */
DECLARE EXTERNAL FUNCTION FLOOR_POWER
  DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR
  RETURNS PARAMETER 3
  ENTRY_POINT 'FloorDescriptor' MODULE_NAME 'benchfloor';
DECLARE EXTERNAL FUNCTION FLOOR_FDOM
  TIMESTAMP NULL
  RETURNS TIMESTAMP
  ENTRY_POINT 'FloorTimestamp' MODULE_NAME 'benchfloor';
DECLARE EXTERNAL FUNCTION FLOOR_LIMPA
  CSTRING(32767) CHARACTER SET NONE NULL, CSTRING(32767) CHARACTER SET NONE
  RETURNS PARAMETER 2
  ENTRY_POINT 'FloorCstring' MODULE_NAME 'benchfloor';
DECLARE EXTERNAL FUNCTION FLOOR_STRBLOB
  CSTRING(32767) CHARACTER SET NONE, BLOB
  RETURNS PARAMETER 2
  ENTRY_POINT 'FloorBlob' MODULE_NAME 'benchfloor';

/* The server's bundled library, declared as its own script declares it. */
DECLARE EXTERNAL FUNCTION DPOWER
  DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR
  RETURNS PARAMETER 3
  ENTRY_POINT 'power' MODULE_NAME 'fbudf';
DECLARE EXTERNAL FUNCTION STRING2BLOB
  VARCHAR(300) BY DESCRIPTOR, BLOB
  RETURNS PARAMETER 2
  ENTRY_POINT 'string2blob' MODULE_NAME 'fbudf';

/* StrBlob's entry point again, declared with the length of string2blob's
   VARCHAR(300): the server prepares a CSTRING argument at its declared
   length on every call, so the length is part of a row's cost. */
DECLARE EXTERNAL FUNCTION STRBLOB_300
  CSTRING(300) CHARACTER SET NONE, BLOB
  RETURNS PARAMETER 2
  ENTRY_POINT 'StrBlob' MODULE_NAME 'tavUDF';

SET TERM ^;

/* LIMPA in PSQL: the byte tests of the module, one character at a time. */
CREATE FUNCTION PSQL_LIMPA (S VARCHAR(40) CHARACTER SET NONE)
  RETURNS VARCHAR(40) CHARACTER SET NONE
AS
  DECLARE I INTEGER = 1;
  DECLARE N INTEGER;
  DECLARE C CHAR(1) CHARACTER SET NONE;
  DECLARE R VARCHAR(40) CHARACTER SET NONE = '';
BEGIN
  N = CHAR_LENGTH(S);
  WHILE (I <= N) DO
  BEGIN
    C = SUBSTRING(S FROM I FOR 1);
    IF ((C >= '0' AND C <= '9') OR (C >= 'A' AND C <= 'Z') OR (C >= 'a' AND C <= 'z')) THEN
      R = R || C;
    I = I + 1;
  END
  RETURN R;
END^

SET TERM ;^

/* D in [1, 2) for the powers, N a NUMERIC(18,4), TS timestamps through the
   months with every tenth-of-a-millisecond digit, S a formatted identity
   number ('123.456.789-09', 14 bytes, 11 of them kept by LIMPA). */
CREATE TABLE T (
  ID INTEGER NOT NULL,
  D DOUBLE PRECISION,
  N NUMERIC(18,4),
  TS TIMESTAMP,
  S VARCHAR(40) CHARACTER SET NONE
);
COMMIT;

SET TERM ^;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < @ROWS@) DO
  BEGIN
    INSERT INTO T (ID, D, N, TS, S) VALUES (
      :I,
      1 + :I / @ROWS@.0e0,
      :I * 1.2345,
      DATEADD(:I * 617 SECOND TO TIMESTAMP '2000-01-01 00:00:00.0001') + MOD(:I, 10) / 864000000.0e0,
      LPAD(MOD(:I * 7919, 1000), 3, '0') || '.' || LPAD(MOD(:I, 1000), 3, '0') || '.' ||
        LPAD(MOD(:I * 31, 1000), 3, '0') || '-' || LPAD(MOD(:I, 97), 2, '0'));
    I = I + 1;
  END
END^
SET TERM ;^
COMMIT;
