-- What ./run demo shows: each function on real rows.  The functions were
-- declared by tavUDF.sql just before.
CREATE TABLE samples (
  label VARCHAR(9), s SMALLINT, i INTEGER, b BIGINT, n NUMERIC(9,2),
  f FLOAT, d DOUBLE PRECISION, ts TIMESTAMP, txt VARCHAR(20));
COMMIT;
INSERT INTO samples VALUES ('row 1', -2, 3, 3000000000, 123.45, 1.5, 2.0,
  TIMESTAMP '2024-02-29 13:45:10.1234', '123.456.789-09');
INSERT INTO samples VALUES ('row 2', 12, -1, 9, 0.50, 0.25, 10.0,
  TIMESTAMP '1899-11-30 06:00:00', 'São Paulo');
INSERT INTO samples VALUES ('all NULL', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
COMMIT;

SET LIST OFF;
SELECT label, s, CAST(TAV_POWER(s, 2) AS VARCHAR(22)) AS "TAV_POWER(s, 2)",
       i, CAST(TAV_POWER(i, 2) AS VARCHAR(22)) AS "TAV_POWER(i, 2)",
       b, CAST(TAV_POWER(b, 2) AS VARCHAR(22)) AS "TAV_POWER(b, 2)"
FROM samples;
SELECT label, n AS "n NUMERIC(9,2)", CAST(TAV_POWER(n, 2) AS VARCHAR(22)) AS "TAV_POWER(n, 2)",
       f AS "f FLOAT", CAST(TAV_POWER(f, 2) AS VARCHAR(22)) AS "TAV_POWER(f, 2)",
       d AS "d DOUBLE", CAST(TAV_POWER(d, 0.5) AS VARCHAR(22)) AS "TAV_POWER(d, 0.5)"
FROM samples;

SELECT label, ts AS "ts", FDOM(ts) AS "FDOM(ts)" FROM samples;

SELECT label, txt AS "txt", CAST(LIMPA(txt) AS VARCHAR(20)) AS "LIMPA(txt)" FROM samples;

SELECT label,
       CAST(CAST(STRBLOB(txt) AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8) AS VARCHAR(20)) AS "STRBLOB(txt), read back",
       OCTET_LENGTH(STRBLOB(txt)) AS "bytes"
FROM samples;
